#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's colours, each named for what it paints. Shading that only darkens or lightens what
// lies below (black or white at a low alpha) stays beside the code that paints it.

/** The pedal's enamel and lettering. */
namespace PedalColours
{
inline const juce::Colour enclosureTop { 0xfff7f4ec };
inline const juce::Colour enclosureBot { 0xffe6e0d2 };
inline const juce::Colour panelLabel { 0xff141414 };
inline const juce::Colour lightGreyText { 0xff8a8a86 };
inline const juce::Colour darkText { 0xff1c1c1c };
} // namespace PedalColours

/** One colour per effect module: header lamp and stripes. */
namespace ModuleColours
{
inline const juce::Colour fuzz { 0xffe0401c };
inline const juce::Colour trem { 0xffeac020 };
inline const juce::Colour echo { 0xff3fae5a };
inline const juce::Colour reverb { 0xff3f86d8 };
} // namespace ModuleColours

/** The lamps: the glass of each lamp lit (centre, edge) and dark, and the glow around it. */
namespace LampColours
{
inline const juce::Colour outline { 0x99000000 };

inline const juce::Colour syncGlow { 0x59ffa020 };
inline const juce::Colour syncLitCentre { 0xffffca83 };
inline const juce::Colour syncLitEdge { 0xffc47b18 };
inline const juce::Colour syncDarkCentre { 0xff5b390b };
inline const juce::Colour syncDarkEdge { 0xff382307 };

inline const juce::Colour powerGlow { 0x59ff3010 };
inline const juce::Colour powerLitCentre { 0xffffb0a0 };
inline const juce::Colour powerLitEdge { 0xffd01000 };
inline const juce::Colour powerDarkCentre { 0xff6a2018 };
inline const juce::Colour powerDarkEdge { 0xff200604 };

/** The deck keys' lamps: the start/stop key's and the selected speed key's glow. */
inline const juce::Colour startRed { 0xffff3a1a };
inline const juce::Colour speedAmber { 0xffffa020 };
} // namespace LampColours

/** The enclosure's chrome rim, the logo's lettering and the brushed plates. */
namespace PlateColours
{
inline const juce::Colour rimEngraving { 0x999a958a };
inline const juce::Colour logoTop { 0xff5a5a5a };
inline const juce::Colour logoMiddle { 0xff1a1a1a };
inline const juce::Colour logoBottom { 0xff4a4a4a };
inline const juce::Colour plateShadow { 0x383a2a10 };
inline const juce::Colour plateTint { 0x2920242a };
inline const juce::Colour plateOutline { 0xff2a2a2a };
} // namespace PlateColours

/** The deck's chrome keys with their dark caps, and the pitch fader. */
namespace DeckColours
{
inline const juce::Colour keyShadow { 0x383a2a10 };
inline const juce::Colour keyOutline { 0xff3a3a3a };
inline const juce::Colour keyCapTop { 0xff3a3a3a };
inline const juce::Colour keyCapTopHover { 0xff4c4c4c };
inline const juce::Colour keyCapBottom { 0xff0e0e0e };
inline const juce::Colour keyCapBottomDown { 0xff050505 };

inline const juce::Colour faderSlotRight { 0xff2c2c2c };
inline const juce::Colour faderCapShadow { 0x4c3a2a10 };
inline const juce::Colour faderFaceTop { 0xff3c3c3c };
inline const juce::Colour faderFaceTopActive { 0xff505050 };
inline const juce::Colour faderFaceBottom { 0xff0a0a0a };
} // namespace DeckColours

/** The preset plaque: a chrome bezel around a dark window with gold lettering. */
namespace PlaqueColours
{
inline const juce::Colour shadow { 0x403a2a10 };
inline const juce::Colour bezelOutline { 0xff2a2a2a };
inline const juce::Colour windowTop { 0xff2c2a27 };
inline const juce::Colour windowBottom { 0xff0b0a09 };
inline const juce::Colour nameTop { 0xfffbe7a8 };
inline const juce::Colour nameMiddle { 0xffd4a640 };
inline const juce::Colour nameBottom { 0xff9a6e1c };
inline const juce::Colour arrowTop { 0xffe8cf88 };
inline const juce::Colour arrowTopHover { 0xfffff2c8 };
inline const juce::Colour arrowBottom { 0xff8a6418 };
inline const juce::Colour modifiedGlow { 0x59ffa020 };
inline const juce::Colour modifiedDot { 0xffffb84a };
} // namespace PlaqueColours

/** A knob's caption while it shows the value, and the box that edits the value as text. */
namespace CaptionColours
{
inline const juce::Colour activeCaption { 0xff7a5410 };
inline const juce::Colour editorBackground { 0xff1a1612 };
inline const juce::Colour editorText { 0xffe8c870 };
inline const juce::Colour editorOutline { 0x99e8c870 };
inline const juce::Colour editorHighlight { 0x59e8c870 };
} // namespace CaptionColours

/** The black bakelite of the selector knobs and the slide switches. */
namespace ControlColours
{
inline const juce::Colour selectorTop { 0xff3c3c3c };
inline const juce::Colour selectorTopHover { 0xff4a4a4a };
inline const juce::Colour selectorBottom { 0xff050505 };
inline const juce::Colour pointerTop { 0xff5a5a5a };
inline const juce::Colour pointerBottom { 0xff080808 };
inline const juce::Colour pointerLine { 0xfff2efe6 };

inline const juce::Colour slotTop { 0xff4a4a4a };
inline const juce::Colour slotBottom { 0xff141414 };
inline const juce::Colour channelTop { 0xff000000 };
inline const juce::Colour channelBottom { 0xff262626 };
inline const juce::Colour thumbTop { 0xff4a4a4a };
inline const juce::Colour thumbTopHover { 0xff5a5a5a };
inline const juce::Colour thumbBottom { 0xff0e0e0e };
} // namespace ControlColours

/** The turntable: the gold record and its label, the platter's shadow and the tonearm. */
namespace TurntableColours
{
inline const juce::Colour shadowBrown { 0xff3a2a10 };

// Under the record's gold: the shade the enclosure takes in the platter's shadow.
inline const juce::Colour recordBase { 0xffb8b0a3 };
inline const juce::Colour goldDark { 0xff6e4a10 };
inline const juce::Colour goldMid { 0xffb8862a };
inline const juce::Colour goldBright { 0xfff6dc8c };
inline const juce::Colour recordRim { 0x8cf6dc8c };
inline const juce::Colour runOutBand { 0x6b3a2204 };

inline const juce::Colour labelTop { 0xffe8bd5a };
inline const juce::Colour labelBottom { 0xffc08a2c };
inline const juce::Colour labelInnerRing { 0x735a3a08 };
inline const juce::Colour labelInk { 0xd95a3a08 };
inline const juce::Colour labelEdge { 0x805a3a08 };

inline const juce::Colour spindleOutline { 0xff3a3a3a };
inline const juce::Colour postTop { 0xff4a4a4a };
inline const juce::Colour postBottom { 0xff0e0e0e };
inline const juce::Colour pivotBaseTop { 0xff505050 };
inline const juce::Colour pivotBaseBottom { 0xff0a0a0a };
inline const juce::Colour pivotCapOutline { 0xff2a2a2a };
inline const juce::Colour pivotHole { 0xff151515 };

inline const juce::Colour counterweightEdge { 0xff5a5a5a };
inline const juce::Colour counterweightHighlight { 0xfff2f2f2 };
inline const juce::Colour counterweightOutline { 0xff2a2a2a };
inline const juce::Colour tubeEdge { 0xff6a6a6a };
inline const juce::Colour tubeHighlight { 0xfffafafa };
inline const juce::Colour tubeOutline { 0xff3a3a3a };
inline const juce::Colour headshellEdge { 0xff050505 };
inline const juce::Colour headshellHighlight { 0xff4a4a4a };
inline const juce::Colour fingerLiftEdge { 0xff6a6a6a };
inline const juce::Colour fingerLiftHighlight { 0xfff0f0f0 };
inline const juce::Colour cartridge { 0xff8a1a10 };
inline const juce::Colour stylus { 0xffdedede };
} // namespace TurntableColours

/** Chrome (screw heads, knob skirts): a diagonal sheen from bright to dark, and the screws' lines. */
namespace ChromeColours
{
inline const juce::Colour highlight { 0xfff4f4f4 };
inline const juce::Colour upperMid { 0xffbfbfbf };
inline const juce::Colour lowerMid { 0xff8a8a8a };
inline const juce::Colour lowerSheen { 0xffd6d6d6 };
inline const juce::Colour shadow { 0xff5c5c5c };
inline const juce::Colour screwOutline { 0xff3a3a3a };
inline const juce::Colour screwSlot { 0xff2a2a2a };
} // namespace ChromeColours

/** The maker's badge: a grey plate with three square waves in red, yellow and blue. */
namespace BadgeColours
{
inline const juce::Colour plate { 0xffa9a9a6 };
inline const juce::Colour plateOutline { 0xff6e6e6c };
inline const juce::Colour waves[] = { juce::Colour (0xffd8401f), juce::Colour (0xffe8c020), juce::Colour (0xff4a8ad0) };
} // namespace BadgeColours

/** The brushed-metal plates and the value pop-ups over them. */
namespace MetalColours
{
inline const juce::Colour brushedPlate { 0xffc6c6c3 };
inline const juce::Colour popupBackground { 0xff111111 };
inline const juce::Colour popupOutline { 0xff9a9a9a };
inline const juce::Colour popupText { 0xffeeeeee };
} // namespace MetalColours

/** The knobs' brass caps: the knurled edge, the cap and its turned grooves. */
namespace BrassColours
{
// Knurled edge: a gradient from a pale highlight over mid brass to deep shadow.
inline const juce::Colour edgeLight { 0xfff6dc8c };
inline const juce::Colour mid { 0xffc8952e };
inline const juce::Colour edgeDark { 0xff5e3c0a };
inline const juce::Colour outline { 0xff4a2e06 };
inline const juce::Colour capRing { 0xff3a2204 };
inline const juce::Colour capShadow { 0xff7a5212 };
inline const juce::Colour capHighlight { 0xfff8e4a0 };
inline const juce::Colour groove { 0xff2a1804 };
inline const juce::Colour grooveLight { 0x8cfff0c0 };
inline const juce::Colour grooveLightDimmed { 0x4cfff0c0 };
} // namespace BrassColours
