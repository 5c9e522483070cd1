#include "presets/SafeXml.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace SafeXml
{
namespace
{
/** The framework's state block header: "VC2!" as a little-endian magic number, then the text length. */
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr int headerBytes = 8;

constexpr juce::juce_wchar byteOrderMark = 0xfeff;

/** `text` itself when it is valid UTF-8, otherwise its bytes read as Latin-1. */
juce::String withValidUtf8 (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto length = std::strlen (bytes);
    if (length <= static_cast<size_t> (std::numeric_limits<int>::max())
        && juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (length)))
        return text;

    // Text that is not UTF-8 is most likely Latin-1 from an old editor: one character per byte, each
    // re-encoded as UTF-8 into one buffer (a String appended to byte by byte allocates per byte).
    std::string utf8;
    utf8.reserve (2 * length);
    for (auto* byte = reinterpret_cast<const unsigned char*> (bytes); *byte != 0; ++byte)
    {
        if (*byte < 0x80)
        {
            utf8 += static_cast<char> (*byte);
        }
        else
        {
            utf8 += static_cast<char> (0xc0 | (*byte >> 6));
            utf8 += static_cast<char> (0x80 | (*byte & 0x3f));
        }
    }
    return juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
}
} // namespace

namespace
{
/** A scan of XML text for what the framework's parser cannot survive. The text may hold malformed
    UTF-8, so the pointer only ever moves with getAndAdvance(), which stops at the terminating zero
    whatever the lead byte claims. */
class MarkupScan
{
public:
    explicit MarkupScan (const juce::String& text) : p (text.getCharPointer())
    {
        if (*p == byteOrderMark)
            p.getAndAdvance();
    }

    bool isSafe()
    {
        for (;;)
        {
            const auto c = p.getAndAdvance();
            if (c == 0)
                return true;

            // The parser reads past the end of a text, or of an entity text it expands and
            // parses, that ends inside a character reference, and it expands "&" up to any later
            // ";" as an entity name. So every "&" must start a whole reference: "&name;", "&#65;"
            // or "&#x41;".
            if (c == '&')
            {
                if (! skipReference())
                    return false;
                continue;
            }

            // Only the declaration at the very start may be a processing instruction; one anywhere
            // else is refused, even inside quotes, so the scan never has to agree with the parser
            // on where an attribute ends.
            if (c == '<' && *p == '?')
            {
                if (! declarationAllowed)
                    return false;
                if (! skipPast ("?>"))
                    return true;
                declarationAllowed = false;
                continue;
            }

            if (inTag)
                readInsideTag (c);
            else if (c != '<')
                declarationAllowed = declarationAllowed && juce::CharacterFunctions::isWhitespace (c);
            else if (const auto outcome = readMarkupStart(); outcome != Outcome::goOn)
                return outcome == Outcome::safe;
        }
    }

private:
    enum class Outcome
    {
        goOn,
        safe,  // the text ends inside markup: the parser fails on its own
        unsafe // nested too deep
    };

    bool startsWith (const char* ascii)
    {
        return p.compareUpTo (juce::CharPointer_ASCII (ascii), static_cast<int> (std::strlen (ascii))) == 0;
    }

    /** Moves past `terminator`; false when the text ends first. */
    bool skipPast (const char* terminator)
    {
        while (! startsWith (terminator))
            if (p.getAndAdvance() == 0)
                return false;

        for (auto length = std::strlen (terminator); length > 0; --length)
            p.getAndAdvance();
        return true;
    }

    template <typename IsPart>
    int skipWhile (IsPart isPart)
    {
        int count = 0;
        for (; isPart (*p); ++count)
            p.getAndAdvance();
        return count;
    }

    /** Moves past a reference after its "&"; false when it is not a whole one. */
    bool skipReference()
    {
        int length = 0;
        if (*p != '#')
            length = skipWhile (
                [] (juce::juce_wchar c) {
                    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == ':' || c == '.'
                           || c == '-';
                });
        else if (p.getAndAdvance(), *p == 'x' || *p == 'X')
            length = (p.getAndAdvance(), skipWhile ([] (juce::juce_wchar c)
                                                    { return juce::CharacterFunctions::getHexDigitValue (c) >= 0; }));
        else
            length = skipWhile ([] (juce::juce_wchar c) { return juce::CharacterFunctions::isDigit (c); });

        return length > 0 && p.getAndAdvance() == ';';
    }

    /** A character between "<" and ">": quoted attribute values, and the end of the tag. */
    void readInsideTag (juce::juce_wchar c)
    {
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
            --depth; // an empty element closes itself
        }
        else if (c == '>')
        {
            inTag = false;
        }
    }

    /** What follows a "<": a comment, a CDATA section, a document type, or a tag. */
    Outcome readMarkupStart()
    {
        declarationAllowed = false;

        if (startsWith ("!--"))
            return skipPast ("!--") && skipPast ("-->") ? Outcome::goOn : Outcome::safe;
        if (startsWith ("![CDATA["))
            return skipPast ("![CDATA[") && skipPast ("]]>") ? Outcome::goOn : Outcome::safe;
        if (*p == '!')
            return Outcome::goOn; // a document type: its markup is left to the parser

        inTag = true;
        if (*p == '/')
            --depth;
        else if (++depth > maxDepth)
            return Outcome::unsafe;
        return Outcome::goOn;
    }

    juce::CharPointer_UTF8 p;
    int depth = 0;
    bool inTag = false, declarationAllowed = true;
    juce::juce_wchar quote = 0;
};
} // namespace

bool isSafeToParse (const juce::String& text)
{
    return MarkupScan (text).isSafe();
}

std::optional<double> readNumber (const juce::String& text)
{
    // The framework sums exponent digits after leading zeros into an int: ten of them overflow it.
    constexpr int longestExponent = 9;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c != 'e' && c != 'E')
            continue;

        if (*p == '+' || *p == '-')
            ++p;
        while (*p == '0')
            ++p;
        for (int digits = 0; p.isDigit(); ++p)
            if (++digits > longestExponent)
                return std::nullopt;
    }

    const auto value = text.getDoubleValue();
    if (std::isnan (value))
        return std::nullopt;
    return value;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String* error)
{
    const auto valid = withValidUtf8 (text);
    if (! isSafeToParse (valid))
    {
        if (error != nullptr)
            *error = "it nests too deeply or holds a processing instruction";
        return {};
    }

    juce::XmlDocument document (valid);
    auto xml = document.getDocumentElement();
    if (xml == nullptr && error != nullptr)
        *error = document.getLastParseError().isNotEmpty() ? document.getLastParseError() : "it holds no XML element";
    return xml;
}

std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (storedLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + headerBytes;
    return parse (juce::String::fromUTF8 (text, juce::jmin (sizeInBytes - headerBytes, storedLength)));
}
} // namespace SafeXml
