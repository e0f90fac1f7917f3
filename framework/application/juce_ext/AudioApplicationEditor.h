#pragma once

#include "framework/application/juce_ext/AudioApplication.h"
#include "framework/application/juce_ext/ComponentResizeHelper.h"
#include "framework/application/juce_ext/WindowShownWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace Ostrum::juce_ext
{

/** The base of the plug-in's editor window and of every view inside it: an editor for the
    application that adds controls, ties a control to a host parameter by index, drives periodic
    refreshes from its timer, and lays its children out at a design size scaled to its actual size
    (ComponentResizeHelper).

    Views poll their parameters in refreshView; they register no parameter listeners, so the audio
    and host threads never call into the user interface. A view that owns child views hands its
    ticks on with refreshChild, so one timer (the main editor's, 33 ms) drives them all.

    Everything here runs on the message thread. */
class AudioApplicationEditor : public juce::AudioProcessorEditor,
                               public juce::Slider::Listener,
                               public juce::Button::Listener,
                               public juce::ComboBox::Listener,
                               public juce::Timer
{
public:
    /** The editor of the application, named name; no resize helper, refreshDivider 1, tickCount 0.
        The timer is not started here: each derived editor starts it with the period it needs. */
    AudioApplicationEditor(AudioApplication& application, const juce::String& name);
    ~AudioApplicationEditor() override;

    // ---- adding controls (each made visible, added at the z-order, the matching listener added
    // once); a missing control is not added ---------------------------------------------------------

    virtual void addComboBoxAt(juce::ComboBox* comboBox, int zOrder);
    virtual void addDrawableButton(juce::DrawableButton* button, int zOrder);
    virtual void addSlider(juce::Slider* slider, int zOrder);
    virtual void addComboBox(juce::ComboBox* comboBox, int zOrder);
    virtual void addButton(juce::Button* button, int zOrder);
    virtual void addKnob(juce::Slider* knob, int zOrder);

    /** A click is one gesture that sets the host parameter to 1 when the button's toggle state is
        on, else 0; the button's title becomes the parameter's name (at most 72 characters). An
        index that names no host parameter attaches nothing. */
    virtual void attachButtonToParameter(juce::Button* button, int parameterIndex, int zOrder);

    /** A double click (or Alt and a click) returns the knob to the parameter's default; a drag is
        one gesture; every value change sets the parameter to the knob's value mapped from its range
        to 0..1; the knob's title becomes the parameter's name (at most 72 characters). The knob
        does not follow the parameter by itself: refreshView moves it. */
    virtual void attachKnobToParameter(juce::Slider* knob, int parameterIndex, int zOrder);

    virtual void attachButton(juce::Button* button, int parameterIndex, int zOrder);
    virtual void attachKnob(juce::Slider* knob, int parameterIndex, int zOrder);

    /** The first call makes the resize helper with this design size and sizes the editor to it,
        keeping its position; later calls do nothing. */
    virtual void setDesignSize(int width, int height);

    // ---- hooks (empty here) ---------------------------------------------------------------------

    /** Views read their parameters and update their controls here. */
    virtual void refreshView();

    /** Runs on every tick while the view is showing. */
    virtual void timerTick();

    /** Views place their children here (with the resize helper). */
    virtual void layoutComponents();

    /** Runs after each change of the view's visibility (after refreshView when it became visible). */
    virtual void visibilityUpdated();

    // ---- ticks -------------------------------------------------------------------------------------

    /** One tick of the view's own timer: display events the toolkit left unread are handed to it;
        then, while the view is showing, tickNow. A view whose window the display does not show
        stops its timer until it is shown again (costing nothing meanwhile). */
    void timerCallback() override;

    /** The same tick applied by a parent to one of its child views. */
    void refreshChild(AudioApplicationEditor* child);

    /** The tick's steps without the showing test, for an owner that decides itself which child
        views tick (the main editor ticks its browsers even while they are hidden). */
    void tickNow();

    // ---- the component's own operations ------------------------------------------------------------

    /** layoutComponents. */
    void resized() override;

    /** refreshView when the editor is now visible, then visibilityUpdated. */
    void visibilityChanged() override;

    /** A stopped timer starts again when the view is now showing (it was put on a window). */
    void parentHierarchyChanged() override;

    // The listener operations do nothing here; views override the ones they need.
    void sliderValueChanged(juce::Slider*) override {}
    void buttonClicked(juce::Button*) override {}
    void comboBoxChanged(juce::ComboBox*) override {}

    AudioApplication& getApplication() const noexcept { return application; }
    ComponentResizeHelper* getResizeHelper() const noexcept { return resizeHelper.get(); }
    uint64_t getTickCount() const noexcept { return tickCount; }

    /** refreshView runs on every refreshDivider-th tick (1 unless a view sets another value). */
    int32_t refreshDivider = 1;

    /** The longest accessible title a control gets from its parameter's name. */
    static constexpr int maximumTitleLength = 72;

    /** Whether a tick counts: the view and its parents are visible on a window the display shows.
        Asks the display nothing (WindowShownWatch). A view painted off screen (tests, snapshots)
        may answer otherwise. */
    virtual bool isShowingForTicks() const;

protected:
    AudioApplication& application;
    std::unique_ptr<ComponentResizeHelper> resizeHelper;
    uint64_t tickCount = 0;

private:
    void pauseTimerWhileHidden();
    void resumeTimerIfShown();

    struct ShownListener : WindowShownWatch::Listener
    {
        explicit ShownListener(AudioApplicationEditor& e) : editor(e) {}
        void windowShownChanged() override { editor.resumeTimerIfShown(); }
        AudioApplicationEditor& editor;
    };

    ShownListener shownListener{ *this };
    int pausedTimerIntervalMs = 0; // the interval of a timer stopped while hidden, 0 when none is
};

} // namespace Ostrum::juce_ext
