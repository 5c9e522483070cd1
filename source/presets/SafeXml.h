#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

/** Parsing for XML that comes from outside — host state blocks and user preset files.

    The framework's parser reads past the end of malformed UTF-8 and of a text that ends inside a
    hexadecimal character reference, loops for ever on a processing instruction ("<?…?>") inside an
    element that is followed by text, and recurses once per nesting level, so a deeply nested
    document can exhaust the stack. None of this occurs in anything the
    plugin writes (valid UTF-8: a declaration, then one root element with flat children), so such
    text is repaired or refused before the framework sees it. */
namespace SafeXml
{
/** Deepest element nesting accepted; the plugin's own documents nest two levels. */
constexpr int maxDepth = 32;

/** The document element of `text`, or nullptr when it does not parse or is refused as above; then
    `error`, when given, says why. Text that is not valid UTF-8 (which the parser would read past
    its end) is read as Latin-1. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String* error = nullptr);

/** The XML inside a state block written by AudioProcessor::copyXmlToBinary (magic number, length,
    text), unwrapped as AudioProcessor::getXmlFromBinary does, then parsed with parse(). */
std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes);

/** The number in an attribute's text as the framework reads it, or nothing when it reads as NaN or
    when its exponent has more digits than the framework's reader can sum without overflowing an
    int. Every parameter value of a state or preset file is read through this. */
std::optional<double> readNumber (const juce::String& text);

/** True when the text holds no processing instruction after a leading declaration, does not end
    inside a hexadecimal character reference and nests no deeper than maxDepth. */
bool isSafeToParse (const juce::String& text);
} // namespace SafeXml
