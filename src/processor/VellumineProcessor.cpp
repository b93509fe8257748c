/*
 * Builds the parameter layout from a table and answers the host's simple questions for the
 * processor. The constructor caches each parameter's raw value pointer, range and default, so that
 * the audio thread can sanitise its reads without any lookups. It also looks up the bypass
 * parameter once and starts the 400 ms timer. Teardown runs in a fixed order: stop the timer,
 * cancel the preview loader and detach it from the vault thread, end and hand over any running
 * take, and flush the flight recorder last so the take's events reach the log.
 */
#include "VellumineProcessor.h"

#include "../editor/VellumineEditor.h"

#include <limits>

namespace vlmn
{

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VellumineProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : parameterTable)
    {
        const juce::String id (spec.id.data(), spec.id.size());
        const juce::String name (spec.name.data(), spec.name.size());

        switch (spec.kind)
        {
            case ParamKind::floating:
                // Floating parameters get FiniteTextFloat with the table's range and default.
                layout.add (std::make_unique<FiniteTextFloat> (id, name, rangeOf (spec.range), spec.defaultValue));
                break;
            case ParamKind::choice:
                // A choice's default is kept as a float and truncated to an index, so 2.0f selects
                // item 2.
                layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name,
                                                                          choiceItems (spec.param),
                                                                          (int) spec.defaultValue));
                break;
            case ParamKind::twoState:
                // The default is read as a threshold: 0.0 gives false and 1.0 gives true.
                layout.add (std::make_unique<QuantisedBool> (id, name, spec.defaultValue >= 0.5f));
                break;
        }
    }

    return layout;
}

VellumineProcessor::VellumineProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createParameterLayout())
{
    // Index i is cast to Param i, so the first numCachedParameters enumerators are the cached
    // ones, in this order.
    for (int i = 0; i < numCachedParameters; ++i)
    {
        rawParameterValues[(size_t) i] = parameters.getRawParameterValue (parameterId (static_cast<Param> (i)));
        const auto limits = limitsOf (static_cast<Param> (i));
        parameterLowest[(size_t) i] = limits.lowest;
        parameterHighest[(size_t) i] = limits.highest;
        parameterDefault[(size_t) i] = limits.defaultValue;
    }
    bypassParameter = parameters.getParameter (parameterId (Param::bypass));

    startTimer (400);
}

VellumineProcessor::~VellumineProcessor()
{
    stopTimer();

    // The loader must be off the vault thread before anything it touches goes.
    previewLoader.cancel.store (true);
    vaultThread.removeTimeSliceClient (&previewLoader);

    // A take still running when the plug-in is removed is kept: end it and
    // hand it to the vault before the last events are flushed.
    takeRecorder.endActiveTake();
    finishTake();
    flushFlightRecorder();
}

const juce::String VellumineProcessor::getName() const { return "Vellumine"; }

void VellumineProcessor::releaseResources() {}

// An infinite tail tells the host to keep calling processBlock after the input goes silent.
double VellumineProcessor::getTailLengthSeconds() const { return std::numeric_limits<double>::infinity(); }
bool VellumineProcessor::acceptsMidi() const { return false; }
bool VellumineProcessor::producesMidi() const { return false; }

juce::AudioProcessorParameter* VellumineProcessor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* VellumineProcessor::createEditor()
{
    return new VellumineEditor (*this);
}

bool VellumineProcessor::hasEditor() const { return true; }
// There is one unnamed program, so the program calls below change nothing.
int VellumineProcessor::getNumPrograms() { return 1; }
int VellumineProcessor::getCurrentProgram() { return 0; }
void VellumineProcessor::setCurrentProgram (int) {}
const juce::String VellumineProcessor::getProgramName (int) { return {}; }
void VellumineProcessor::changeProgramName (int, const juce::String&) {}

void VellumineProcessor::updateTrackProperties (const TrackProperties& properties)
{
    // A host that does not know the name sends an empty one: keep the last.
    if (properties.name.isNotEmpty())
        hostTrackName.set (properties.name);
}

bool VellumineProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    // Anything other than mono or stereo on either side is refused before the pairings are
    // checked.
    if (! isMonoOrStereo (out) || ! isMonoOrStereo (in))
        return false;

    // Equal sets cover mono to mono and stereo to stereo. The only mixed pairing allowed is mono
    // in and stereo out, so stereo in with mono out falls through to false.
    if (in == out)
        return true;

    return in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo();
}

} // namespace vlmn

// The plug-in wrappers call this to make each instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vlmn::VellumineProcessor();
}
