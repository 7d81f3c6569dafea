#include "processor/ParameterTreeTolerance.h"

#include "engine/FloatTolerance.h"

#include <map>

namespace
{
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};

/** The tree listens to its own state through a private base class. A C-style cast is the one
    conversion that may name a private base; it serves only to tell the state which of its
    listeners is meant. */
juce::ValueTree::Listener& listenerOf(juce::AudioProcessorValueTreeState& tree)
{
    return *(juce::ValueTree::Listener*)&tree;
}
} // namespace

thread_local const ParameterTreeTolerance::RunningRestore* ParameterTreeTolerance::runningRestore = nullptr;

ParameterTreeTolerance::ParameterTreeTolerance(juce::AudioProcessorValueTreeState& treeToUse)
    : tree(treeToUse)
    , treeListener(listenerOf(treeToUse))
{
    holdDefaultsAsComputed();

    // The state calls its listeners from the newest to the oldest. Registering the tree once more
    // after us makes it the newest: it takes every new state first, and we see what it made of it.
    tree.state.addListener(this);
    tree.state.removeListener(&treeListener);
    tree.state.addListener(&treeListener);
}

ParameterTreeTolerance::~ParameterTreeTolerance()
{
    tree.state.removeListener(this);
}

void ParameterTreeTolerance::holdDefaultsAsComputed()
{
    for (auto* parameter : tree.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        auto* raw = ranged != nullptr ? tree.getRawParameterValue(ranged->getParameterID()) : nullptr;
        if (raw == nullptr)
            continue;

        const float computed = ranged->getNormalisableRange().convertFrom0to1(ranged->getDefaultValue());
        const float held = raw->load();
        if (computed == held || !approximatelyEqualFloats(computed, held))
            continue;

        // Raw value first: the tree then finds the new text equal to it and leaves the parameter,
        // whose own value is the same either way, alone.
        raw->store(computed);
        tree.state.getChildWithProperty(idProperty, ranged->getParameterID())
            .setProperty(valueProperty, static_cast<double>(computed), nullptr);
    }
}

void ParameterTreeTolerance::replaceState(juce::ValueTree newState)
{
    const auto texts = showParametersTheirOwnValues(newState);

    const RunningRestore restore{this, &texts};
    const juce::ScopedValueSetter<const RunningRestore*> running(runningRestore, &restore);
    tree.replaceState(newState);
}

std::vector<ParameterTreeTolerance::DocumentText>
ParameterTreeTolerance::showParametersTheirOwnValues(juce::ValueTree& newState) const
{
    std::vector<DocumentText> texts;

    // What each parameter will hold when the tree reaches a child: a document may name one twice.
    std::map<juce::String, float> current;

    for (auto child : newState)
    {
        const auto id = child.getProperty(idProperty).toString();
        auto* parameter = tree.getParameter(id);
        if (parameter == nullptr)
            continue;

        float& now = current.try_emplace(id, tree.getRawParameterValue(id)->load()).first->second;

        const bool present = child.hasProperty(valueProperty);
        const auto text = child.getProperty(valueProperty);
        const float restored =
            present ? static_cast<float>(text) : parameter->convertFrom0to1(parameter->getDefaultValue());

        if (approximatelyEqualFloats(restored, now))
        {
            if (restored != now)
            {
                const juce::var own{static_cast<double>(now)};
                child.setProperty(valueProperty, own, nullptr);
                texts.push_back({child, id, present, present ? text : own});
            }
        }
        else
        {
            now = parameter->convertFrom0to1(parameter->convertTo0to1(restored));
            if (present)
                texts.push_back({child, id, true, text});
        }
    }

    return texts;
}

void ParameterTreeTolerance::putBackDocumentTexts(const std::vector<DocumentText>& texts)
{
    for (const auto& entry : texts)
    {
        auto child = entry.child;
        const auto inTree = child.getProperty(valueProperty);
        if (entry.present)
        {
            // Left alone, or rewritten with a value that is not within the tolerance of the text
            // (clamped, rounded to the step, or changed meanwhile): the tree's text stays.
            const float now = tree.getRawParameterValue(entry.parameterID)->load();
            if (inTree.equalsWithSameType(entry.text) ||
                !approximatelyEqualFloats(static_cast<float>(entry.text), now))
                continue;

            child.setPropertyExcludingListener(&treeListener, valueProperty, entry.text, nullptr);
        }
        else if (child.hasProperty(valueProperty) && inTree.equalsWithSameType(entry.text))
        {
            // The value was added only for the tree's comparison. There is no removal that leaves
            // out one listener, so the tree stops listening for this one change.
            tree.state.removeListener(&treeListener);
            child.removeProperty(valueProperty, nullptr);
            tree.state.addListener(&treeListener);
        }
    }
}

void ParameterTreeTolerance::valueTreeRedirected(juce::ValueTree&)
{
    // Called under the tree's lock, after the tree has bound its parameters to the new state.
    if (runningRestore != nullptr && runningRestore->owner == this)
        putBackDocumentTexts(*runningRestore->texts);
}
