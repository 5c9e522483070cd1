#include "presets/SafeXml.h"

#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
// The smallest document found on which the framework's own parser never returns (an instruction
// inside an element, then text). Split so that "??>" does not read as a trigraph.
const char* const hangingDocument = "<?"
                                    "?><A e=\"\"r=\"\"><?"
                                    "?>\"";

juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

juce::MemoryBlock stateBlockWith (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return block;
}
} // namespace

TEST (SafeXml, RefusesOnlyWhatTheParserCannotSurvive)
{
    const juce::String bom = juce::String::charToString (0xfeff);

    const struct
    {
        const char* what;
        juce::String text;
        bool safe;
    } cases[] = {
        { "declaration and flat children",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<P name=\"x\">\r\n  <PARAM id=\"a\" value=\"1\"/>\r\n</P>\r\n",
          true },
        { "byte order mark before the declaration", bom + "<?xml version=\"1.0\"?><P/>", true },
        { "markup inside quotes, comments and CDATA", "<P b='<b><c/>/>'><!-- <d> --><![CDATA[<e>]]></P>", true },
        { "document type", "<?xml version=\"1.0\"?><!DOCTYPE P [<!ENTITY v \"1\">]><P a=\"&v;\"/>", true },
        { "nested to the limit", nested (SafeXml::maxDepth), true },
        { "many siblings at the limit",
          juce::String::repeatedString ("<a>", SafeXml::maxDepth - 1) + juce::String::repeatedString ("<b/>", 200)
              + juce::String::repeatedString ("</a>", SafeXml::maxDepth - 1),
          true },
        { "processing instruction inside an element, then text", hangingDocument, false },
        { "processing instruction after the root", "<P/><?x?>", false },
        { "processing instruction in quotes", "<P a=\"<?x?>\"/>", false },
        { "self-closing marks in quotes do not hide nesting",
          juce::String::repeatedString ("<a b=\"/>\">", SafeXml::maxDepth + 1), false },
        { "second declaration", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><P/>", false },
        { "whole references", "<P a=\"&#x41;&#65;&amp;\">&#x42;&v;</P>", true },
        { "text ending inside a hexadecimal character reference", "<E >&#x", false },
        { "text ending after the digits of one", "<P a=\"&#x4f", false },
        { "an ampersand that starts no reference", "<P>a & b</P>", false },
        { "an entity name holding markup, cut off inside a reference", "<vanes> &<s> &#xe;", false },
        { "nested one level too deep", nested (SafeXml::maxDepth + 1), false },
        { "nested without closing", juce::String::repeatedString ("<a>", 100000), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (SafeXml::isSafeToParse (c.text), c.safe);
        if (! c.safe)
        {
            EXPECT_EQ (SafeXml::parse (c.text), nullptr);
        }
    }
}

TEST (SafeXml, ParsesWhatTheFrameworkParsesAndUnwrapsStateBlocks)
{
    const juce::String text = "<?xml version=\"1.0\"?>\n<P name=\"x\"><PARAM id=\"a\" value=\"0.5\"/></P>";
    const auto xml = SafeXml::parse (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->isEquivalentTo (juce::parseXML (text).get(), false));

    const auto written = stateBlockWith (xml->toString());
    const auto unwrapped = SafeXml::fromBinary (written.getData(), static_cast<int> (written.getSize()));
    ASSERT_NE (unwrapped, nullptr);
    EXPECT_TRUE (unwrapped->isEquivalentTo (xml.get(), false));

    const auto hang = stateBlockWith (hangingDocument);
    EXPECT_EQ (SafeXml::fromBinary (hang.getData(), static_cast<int> (hang.getSize())), nullptr);
    EXPECT_EQ (SafeXml::fromBinary (nullptr, 100), nullptr);
    EXPECT_EQ (SafeXml::fromBinary (written.getData(), 8), nullptr);
}

TEST (SafeXml, MalformedUtf8IsNeverReadPastItsEnd)
{
    // Found by fuzzing the state loader: a multi-byte lead byte whose continuation is missing made
    // the parser step over the terminating zero (AddressSanitizer reports the overflow).
    juce::MemoryBlock block;
    ASSERT_TRUE (
        juce::File (AMBREL_TEST_FIXTURES).getChildFile ("state-with-malformed-utf8.bin").loadFileAsData (block));
    EXPECT_EQ (SafeXml::fromBinary (block.getData(), static_cast<int> (block.getSize())), nullptr);

    // A name typed in an editor that saves Latin-1 still loads.
    const char latin1[] = "<P name=\"Caf\xe9\"/>";
    ASSERT_FALSE (juce::CharPointer_UTF8::isValidString (latin1, static_cast<int> (sizeof (latin1))));
    const auto xml = SafeXml::parse (juce::String::fromUTF8 (latin1, static_cast<int> (sizeof (latin1)) - 1));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
}

TEST (SafeXml, ReadsNumbersTheFrameworkCanReadAndRefusesTheRest)
{
    const struct
    {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        { "0.5", 0.5 },
        { "-2.5e3", -2500.0 },
        { "1e000000000005", 1.0e5 }, // leading zeros of the exponent do not count
        { "1e-999999999", 0.0 },     // nine digits of exponent are read
        { "1e999999999", HUGE_VAL },
        { ParamId::fuzz, 0.0 }, // text that is no number reads as 0, as the framework reads it
        { "nan", std::nullopt },
        { "1e3833333333", std::nullopt }, // found by fuzzing: ten digits overflow the framework's int
        { "0.1 e+12345678901", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (SafeXml::readNumber (c.text), c.number);
    }
}
