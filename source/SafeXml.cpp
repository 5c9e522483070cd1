/*
 * Screens XML text in one forward scan before the JUCE parser sees it. fromBinary() unwraps a
 * state block and hands its text to parse(), which runs isSafeToParse() first and returns nullptr
 * on refusal. The scan builds no tree: it keeps a depth count and a few flags, and leaves broken
 * markup for the parser to reject.
 */
#include "SafeXml.h"

#include <cstring>

namespace SafeXml
{
namespace
{
/** The framework's state block header: "VC2!" as a little-endian magic number, then the text length. */
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr int headerBytes = 8;

constexpr juce::juce_wchar byteOrderMark = 0xfeff;
} // namespace

bool isSafeToParse (const juce::String& text)
{
    auto p = text.getCharPointer();
    // Left in place, the mark would count as text and forbid the declaration after it.
    if (*p == byteOrderMark)
        ++p;

    // Skips past `terminator`; false when the text ends first (the parser then fails on its own).
    const auto skipPast = [&p] (const char* terminator)
    {
        const auto end = p.indexOf (juce::CharPointer_ASCII (terminator));
        if (end < 0)
            return false;
        p += end + static_cast<int> (std::strlen (terminator));
        return true;
    };

    int depth = 0;
    bool inTag = false, declarationAllowed = true;
    juce::juce_wchar quote = 0;

    for (;;)
    {
        const auto c = p.getAndAdvance();
        if (c == 0)
            return true;

        if (inTag)
        {
            // Inside a quoted value '>' and '/' are plain characters, so a="x>y" does not end the
            // tag, and only the same kind of quote closes it.
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '/' && *p == '>')
            {
                // Undoes the count made at '<'; the '>' stays unread and ends the tag on the next
                // turn.
                --depth; // an empty element closes itself
            }
            else if (c == '>')
            {
                inTag = false;
            }
            continue;
        }

        if (c != '<')
        {
            // White space may stand before the declaration, other text may not.
            if (! juce::CharacterFunctions::isWhitespace (c))
                declarationAllowed = false;
            continue;
        }

        const auto next = *p;
        if (next == '?')
        {
            // Only the declaration at the very start may be a processing instruction.
            if (! declarationAllowed)
                return false;
            if (! skipPast ("?>"))
                return true;
            declarationAllowed = false;
        }
        else if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
        {
            declarationAllowed = false;
            if (! skipPast ("-->"))
                return true;
        }
        else if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
        {
            declarationAllowed = false;
            if (! skipPast ("]]>"))
                return true;
        }
        else if (next == '!')
        {
            declarationAllowed = false; // a document type: its markup is left to the parser
        }
        else if (next == '/')
        {
            --depth;
            inTag = true;
        }
        else
        {
            declarationAllowed = false;
            inTag = true;
            // With maxDepth at 32, the 32nd open element passes and the 33rd is refused.
            if (++depth > maxDepth)
                return false;
        }
    }
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (! isSafeToParse (text))
        return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes)
{
    // The null and size tests come first, so the magic number is read only from a block longer
    // than its header.
    if (data == nullptr || sizeInBytes <= headerBytes || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    // A stored length above the int range turns negative here and is refused below.
    const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (storedLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + headerBytes;
    // The smaller length wins: a 100-byte block that claims 500 bytes of text yields 92.
    return parse (juce::String::fromUTF8 (text, juce::jmin (sizeInBytes - headerBytes, storedLength)));
}
} // namespace SafeXml
