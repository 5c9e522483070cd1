#include "presets/UserTrash.h"

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace UserTrash
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
constexpr const char* infoExtension = ".trashinfo";

/** A path as the trash's info files store it: its UTF-8 bytes, with everything but the characters
    that never need escaping in a URL (and the slashes) written as %XX. */
juce::String escapedPath (const juce::String& path)
{
    juce::String escaped;
    for (const auto* c = path.toRawUTF8(); *c != 0; ++c)
    {
        const auto byte = static_cast<unsigned char> (*c);
        const auto isPlain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
                             || (byte >= '0' && byte <= '9') || byte == '/' || byte == '-' || byte == '_' || byte == '.'
                             || byte == '~';
        if (isPlain)
            escaped << static_cast<char> (byte);
        else
            escaped << "%" << juce::String::toHexString (static_cast<int> (byte)).paddedLeft ('0', 2).toUpperCase();
    }
    return escaped;
}

/** The trash's own folders are private to the user, as the trash's conventions ask. */
bool makePrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

/** The n-th name tried for `file` in the trash: its own name first, then "Name.2.ext", "Name.3.ext"
    and so on, as other programs name clashing files there. */
juce::String candidateName (const juce::File& file, int attempt)
{
    if (attempt == 1)
        return file.getFileName();

    return file.getFileNameWithoutExtension() + "." + juce::String (attempt) + file.getFileExtension();
}

/** Creates the info entry for a name no trashed file has yet. The entry is created exclusively, so
    two programs trashing at once can never claim the same name. Returns the name, or an empty
    string when no entry could be written. */
juce::String reserveName (const juce::File& file, const juce::File& files, const juce::File& info)
{
    const auto contents = "[Trash Info]\nPath=" + escapedPath (file.getFullPathName())
                          + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

    constexpr int maxAttempts = 10000;
    for (int attempt = 1; attempt <= maxAttempts; ++attempt)
    {
        const auto name = candidateName (file, attempt);
        if (files.getChildFile (name).exists())
            continue;

        const auto entry = info.getChildFile (name + infoExtension);
        const auto fd = ::open (entry.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return {};
        }

        const auto* bytes = contents.toRawUTF8();
        const auto size = std::strlen (bytes);
        const auto written = ::write (fd, bytes, size);
        const auto closed = ::close (fd) == 0;
        if (written != static_cast<ssize_t> (size) || ! closed)
        {
            entry.deleteFile();
            return {};
        }
        return name;
    }
    return {};
}

juce::Result keptBecause (const juce::String& reason)
{
    return juce::Result::fail (reason);
}
} // namespace

juce::File homeTrash()
{
    if (const auto* dataHome = std::getenv ("XDG_DATA_HOME");
        dataHome != nullptr && juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

juce::Result moveToTrash (const juce::File& file)
{
    if (! file.exists())
        return juce::Result::ok();

    const auto trash = homeTrash();
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");

    // The trash's parent may be missing in a fresh profile; that one is an ordinary folder.
    if (! trash.getParentDirectory().createDirectory().wasOk() || ! makePrivateFolder (trash)
        || ! makePrivateFolder (files) || ! makePrivateFolder (info))
        return keptBecause ("The Trash folder " + trash.getFullPathName() + " could not be created.");

    // The info entry comes first: a file in the trash without one could not be restored.
    const auto name = reserveName (file, files, info);
    if (name.isEmpty())
        return keptBecause ("Nothing can be written in the Trash folder " + info.getFullPathName() + ".");

    if (! file.moveFileTo (files.getChildFile (name)))
    {
        info.getChildFile (name + infoExtension).deleteFile();
        // Across file systems the move is a copy, and a copy left behind is not the user's file.
        if (file.exists())
            files.getChildFile (name).deleteRecursively();
        return keptBecause ("The file could not be moved into " + files.getFullPathName() + ".");
    }

    return juce::Result::ok();
}

#else

juce::File homeTrash()
{
    return {};
}

juce::Result moveToTrash (const juce::File& file)
{
    if (file.moveToTrash())
        return juce::Result::ok();
    return juce::Result::fail ("The system's Trash did not take the file.");
}

#endif
} // namespace UserTrash
