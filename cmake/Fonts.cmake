# The editor's typefaces, compiled into the plugin so that it looks the same on every machine and in
# every host's sandbox, whatever fonts are installed there. They come from Debian's font packages,
# which scripts/setup.sh installs; the package's copyright file carries their licences.
#
#   Nimbus Sans Regular and Bold, C059 Bold Italic   fonts-urw-base35   AGPL-3 with a font exception
#   FreeSans Bold                                    fonts-freefont-otf GPL-3+ with a font exception
#
# Nimbus Sans and C059 stand in for the "Helvetica Neue" and "Georgia" of the design. They are the
# Type 1 files, not the OpenType ones: the editor was laid out with the Type 1 line metrics, which
# are taller, so the OpenType faces would set every text over a third larger. FreeSans, which grew
# out of an earlier release of Nimbus Sans, supplies the record label's "⅓" that Nimbus Sans lacks.
set(ambrel_faces
    "NimbusSans-Regular.pfb|/usr/share/fonts/X11/Type1|fonts-urw-base35"
    "NimbusSans-Bold.pfb|/usr/share/fonts/X11/Type1|fonts-urw-base35"
    "C059-BdIta.pfb|/usr/share/fonts/X11/Type1|fonts-urw-base35"
    "FreeSansBold.otf|/usr/share/fonts/opentype/freefont|fonts-freefont-otf")

set(ambrel_face_files)
foreach(face IN LISTS ambrel_faces)
    string(REPLACE "|" ";" face "${face}")
    list(GET face 0 file_name)
    list(GET face 1 folder)
    list(GET face 2 debian_package)
    string(MAKE_C_IDENTIFIER "AMBREL_FACE_${file_name}" variable)
    find_file(${variable} "${file_name}" PATHS "${folder}" NO_DEFAULT_PATH)
    if(NOT ${variable})
        message(FATAL_ERROR "${file_name} is missing: install ${debian_package} (scripts/setup.sh does)")
    endif()
    list(APPEND ambrel_face_files "${${variable}}")
endforeach()

juce_add_binary_data(AmbrelFaces NAMESPACE AmbrelFaces HEADER_NAME AmbrelFaces.h SOURCES ${ambrel_face_files})
# Linked into the plugins' shared objects.
set_target_properties(AmbrelFaces PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(Ambrel PRIVATE AmbrelFaces)
