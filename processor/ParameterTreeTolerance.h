#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/**
    Gives the processor's parameter tree the float tolerance that newer JUCE builds into it.
    JUCE 7.0.5's tree compares parameter values with ==, which shows in two places:

    - Defaults. The tree should hold each default as the parameter's range computes it from the
      normalised default ("lfo": the float just below 4, written 3.999999761581421). 7.0.5 replaces
      that with the value snapped onto the interval (exactly 4), because the two differ by a
      rounding step. That value reaches saved projects and, through the hand-over, the engine.
    - Restores. A restored value within the tolerance of the parameter's current value should
      change nothing: no new value, no announcement to the host or the listeners, and the
      document's text stays in the tree. Likewise the document's text stays when the parameter's
      new value ends up within the tolerance of it. 7.0.5 sets, announces and rewrites.

    JUCE is not changed. At construction the default is put into the tree's own raw value and
    text. At a restore the tree is shown, for each value within the tolerance, the parameter's
    own value, so that its exact comparison finds nothing to do; once it has taken the new state,
    still under its lock, the document's texts are put back in changes that the tree does not
    hear. For that this object listens to the tree's state right after the tree itself.

    Threads: constructed with the processor, before any parameter listener is registered;
    replaceState runs on whichever thread restores the state, and restores on several threads at
    once are serialised by the tree's lock as before.
*/
class ParameterTreeTolerance : private juce::ValueTree::Listener
{
public:
    /** Holds the defaults as computed, and starts listening to the tree's state. */
    explicit ParameterTreeTolerance(juce::AudioProcessorValueTreeState& tree);
    ~ParameterTreeTolerance() override;

    /** The tree's replaceState, with the tolerance. */
    void replaceState(juce::ValueTree newState);

private:
    /** A "value" text of the document that the tree may overwrite and that should stay. */
    struct DocumentText
    {
        juce::ValueTree child;
        juce::String parameterID;
        bool present;   // the document had a "value"; otherwise one was added for the tree
        juce::var text; // the document's text, or the value added for the tree
    };

    /** The restore in progress on this thread: the tree calls back on the restoring thread. */
    struct RunningRestore
    {
        const ParameterTreeTolerance* owner;
        const std::vector<DocumentText>* texts;
    };
    static thread_local const RunningRestore* runningRestore;

    void holdDefaultsAsComputed();
    std::vector<DocumentText> showParametersTheirOwnValues(juce::ValueTree& newState) const;
    void putBackDocumentTexts(const std::vector<DocumentText>& texts);

    void valueTreeRedirected(juce::ValueTree& redirected) override;

    juce::AudioProcessorValueTreeState& tree;
    juce::ValueTree::Listener& treeListener;

    JUCE_DECLARE_NON_COPYABLE(ParameterTreeTolerance)
};
