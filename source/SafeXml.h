#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parsing for XML that comes from outside — host state blocks and user preset files.

    The framework's parser loops for ever on a processing instruction ("<?…?>") inside an element
    that is followed by text, and recurses once per nesting level, so a deeply nested document can
    exhaust the stack. Neither occurs in anything this plugin writes (a declaration, then one root
    element with flat children), so such documents are refused before the framework sees them. */
namespace SafeXml
{
/** Deepest element nesting accepted; the plugin's own documents nest two levels. */
constexpr int maxDepth = 32;

/** The document element of `text`, or nullptr when it does not parse or is refused as above. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

/** The XML inside a state block written by AudioProcessor::copyXmlToBinary (magic number, length,
    text), unwrapped as AudioProcessor::getXmlFromBinary does, then parsed with parse(). */
std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes);

/** True when the text holds no processing instruction after a leading declaration and nests no
    deeper than maxDepth. */
bool isSafeToParse (const juce::String& text);
} // namespace SafeXml
