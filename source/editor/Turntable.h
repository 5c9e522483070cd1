#pragma once

#include "editor/FrameTicker.h"
#include "editor/RecordArt.h"
#include "editor/TurntableMotion.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

/** The record deck's turntable: a gold record on a platter and a tonearm that is the bypass switch.
    The arm resting on the record means the effects are on, resting on its post means bypassed; a
    click on the arm (or its pivot) toggles `bypass`. The motion (TurntableMotion, which steps the
    audio deck's own model once a frame) and the art (RecordArt, the record and label images) are
    parts of their own; this view lays them out, paints them and takes the clicks.

    The middle of the record, where the label turns, is a child of its own: an opaque square that
    paints the record under it, the label, its sheen and the spindle. While only the platter turns,
    that square is all a frame repaints, and the framework leaves out whatever lies behind an
    opaque child, so a frame paints the same pixels a full repaint does there and nothing else.
    Message thread only. */
class Turntable : public juce::Component
{
public:
    static constexpr float nominalRadiansPerSecond = TurntableMotion::nominalRadiansPerSecond;

    static constexpr int frameIntervalMs = 16;

    /** `rpm` and `pitch` point at the parameter tree's plain values of `ttRpm` and `ttPitch`. */
    Turntable (juce::RangedAudioParameter& bypass, const std::atomic<float>* rpm, const std::atomic<float>* pitch);
    ~Turntable() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** One animation step of `seconds`: arm, motor, platter speed and angle, then the repaint.
        Returns the area it repainted (empty when nothing changed on screen). Each frame of the
        animation calls it with the time since the previous one. */
    juce::RectangleList<int> advance (double seconds);

    /** A gradient across the tonearm: from the arm point (−halfWidth, 0) to (halfWidth, 0) mapped
        through `armTransform`, `edge` at both ends and `highlight` at 0.35. */
    static juce::ColourGradient acrossArm (const juce::AffineTransform& armTransform, float halfWidth,
                                           juce::Colour edge, juce::Colour highlight);

    // Layout and animation state, for the editor's layout and for tests.
    juce::Point<float> getPivot() const noexcept { return pivot; }
    juce::Point<float> getCentre() const noexcept { return centre; }
    juce::Point<float> getStylusTarget() const noexcept { return stylusTarget; }
    float getRadius() const noexcept { return radius; }
    float getArmLength() const noexcept { return armLength; }
    float getArmOnAngle() const noexcept { return motion.getArmOnAngle(); }
    float getArmRestAngle() const noexcept { return motion.getArmRestAngle(); }
    float getArmAngle() const noexcept { return motion.getArmAngle(); }
    float getMotorLevel() const noexcept { return motion.getMotorLevel(); }
    float getSpeed() const noexcept { return motion.getSpeed(); }
    float getPlatterAngle() const noexcept { return motion.getPlatterAngle(); }
    bool isRunning() const noexcept { return motion.isRunning(); }
    bool isAnimating() const noexcept { return animation.isRunning(); }
    const juce::Image& getRecordImage() const noexcept { return art.getRecord(); }
    const juce::Image& getLabelImage() const noexcept { return art.getLabel(); }

    /** The area repainted while only the platter turns: the square that holds the label's disc
        and the reach of its soft edge, painted opaque by the record's middle. Empty before the
        first layout. */
    juce::Rectangle<int> labelRepaintArea() const;

    /** Rotation by `angle` about the pivot: maps arm coordinates (the arm runs from the pivot
        along +y, the stylus at (−6, armLength)) into the component. */
    juce::AffineTransform armTransform (float angle) const;

private:
    class Middle;

    void nextFrame();
    void bypassChanged (float value);
    void startAnimation();

    /** Renders the art again when the screen's scale needs it, and then repaints the whole deck. */
    void matchScale (const juce::Graphics& g);
    void paintPlatterShadow (juce::Graphics& g) const;
    void paintRecord (juce::Graphics& g) const;
    juce::AffineTransform labelTransform() const;
    void paintLabel (juce::Graphics& g) const;
    void paintLabelSheen (juce::Graphics& g) const;
    void paintSpindle (juce::Graphics& g) const;
    void paintArmRest (juce::Graphics& g) const;
    void paintArm (juce::Graphics& g) const;

    juce::Rectangle<float> labelBounds() const;
    /** A square inside the label that its opaque paper covers at every angle. */
    juce::Rectangle<int> labelPaperArea() const;
    juce::Rectangle<float> armRestPost() const;
    /** Everything the rest post and the arm paint, shadows and the pivot's base included. */
    juce::Rectangle<int> armRestArea() const;
    juce::Rectangle<int> armArea() const;

    TurntableMotion motion;
    RecordArt art;
    std::unique_ptr<Middle> middle;
    FrameTicker animation { *this, frameIntervalMs, [this] { nextFrame(); } };
    juce::ParameterAttachment attachment;

    bool ready = false;
    bool hovering = false;
    bool armWasMoving = false;
    float armLength = 150.0f;
    double lastTickMs = 0.0;
    float radius = 150.0f;
    juce::Point<float> centre;
    juce::Point<float> pivot;
    juce::Point<float> stylusTarget;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Turntable)
};
