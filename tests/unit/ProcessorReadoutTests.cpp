/*
 * Tests the editor's readout functions against a processor whose parameters and host-tempo atomics
 * are set directly, with no audio processed. setHostTempo writes the three tempo atomics together,
 * and set fails if an id is not in the tree. The expected strings pin the formatting of sync
 * times, take lengths and tempo.
 */
#include "editor/ProcessorReadouts.h"
#include "processor/VellumineProcessor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vlmn;

namespace
{
void setHostTempo (VellumineProcessor& p, bool known, float bpm, float beatsPerBar)
{
    p.hostTempoKnown.store (known);
    p.hostBpm.store (bpm);
    p.hostBeatsPerBar.store (beatsPerBar);
}

void set (VellumineProcessor& p, const char* id, float value)
{
    // A fatal assertion inside this helper returns only from the helper, not from the calling
    // test.
    ASSERT_TRUE (test::setParameter (p.parameters, id, value)) << id;
}
} // namespace

TEST (ProcessorReadouts, SyncStatusFromTheParametersAndTheHostTempo)
{
    VellumineProcessor p;
    // With default parameters the readout shows the free time of 850 ms.
    EXPECT_EQ (syncStatusOf (p).status, "850 ms");

    set (p, "adv_sample_mode", 1.0f);
    set (p, "adv_sample_time", 1200.0f);
    // When the tempo is flagged unknown, the 120 BPM value is ignored and the free time of 1200
    // shows as 1.20 s with a warning.
    setHostTempo (p, false, 120.0f, 4.0f);
    auto s = syncStatusOf (p);
    EXPECT_EQ (s.status, "TEMPO UNAVAILABLE");
    EXPECT_EQ (s.detail, "USING FREE: 1.20 s");
    EXPECT_TRUE (s.warning);

    set (p, "adv_sync_div", 13.0f);  // "1 Bar"
    // One bar of three beats at 120 BPM is 3 × 0.5 s = 1.50 s.
    setHostTempo (p, true, 120.0f, 3.0f);
    s = syncStatusOf (p);
    EXPECT_EQ (s.status, "1 Bar @ 120 BPM");
    EXPECT_EQ (s.detail, "1.50 s");
    EXPECT_FALSE (s.warning);

    set (p, "adv_sync_div", 4.0f);  // "1/8T"
    // At 90 BPM a beat is 666.7 ms, an eighth 333.3 ms, and its triplet two thirds of that, 222
    // ms.
    setHostTempo (p, true, 90.0f, 4.0f);
    EXPECT_EQ (syncStatusOf (p).detail, "222 ms");

    set (p, "adv_sync_div", 8.0f);
    // 119.6 BPM is shown rounded to a whole 120.
    setHostTempo (p, true, 119.6f, 4.0f);
    EXPECT_EQ (syncStatusOf (p).status, "1/4 @ 120 BPM");
}

TEST (ProcessorReadouts, RecordModeFromTheVaultParameters)
{
    VellumineProcessor p;
    set (p, "vault_rec_mode", 0.0f);
    EXPECT_EQ (recordModeTextOf (p), "UNTIL STOP - MAX 10 MIN");

    set (p, "vault_rec_mode", 1.0f);   // fixed length
    set (p, "vault_manual_len", 4.0f); // "1 BAR"
    // One bar of four beats at 100 BPM is 4 × 0.6 s = 2.40 s.
    setHostTempo (p, true, 100.0f, 4.0f);
    EXPECT_EQ (recordModeTextOf (p), "NEXT TAKE: 2.40 s");

    // With the tempo unknown, a bar-based length falls back to 120 BPM and says so instead of
    // giving a length.
    setHostTempo (p, false, 100.0f, 4.0f);
    EXPECT_EQ (recordModeTextOf (p), "TEMPO UNAVAILABLE - USING 120 BPM");

    set (p, "vault_manual_len", 1.0f); // "2 S": no tempo needed
    EXPECT_EQ (recordModeTextOf (p), "NEXT TAKE: 2.00 s");
}

TEST (ProcessorReadouts, SceneValuesFromTheProcessor)
{
    VellumineProcessor p;
    set (p, "adv_musical_speed", 1.0f);
    set (p, "adv_pitch_mode", 2.0f);
    set (p, "adv_engine", 1.0f);
    set (p, "mac_era", 1.0f);
    set (p, "arm", 1.0f);
    set (p, "bypass", 1.0f);
    // These atomics are written directly, as the processor would, and read back unchanged into the
    // scene.
    p.displaySpeed.store (75.0f);
    p.captureTriggerPending.store (true);
    setHostTempo (p, true, 120.0f, 4.0f);

    CanvasScene scene;
    readProcessorInto (scene, p);
    EXPECT_TRUE (scene.musical);
    EXPECT_EQ (scene.pitchMode, 2);
    EXPECT_TRUE (scene.stakeout);
    EXPECT_TRUE (scene.kvEra);
    EXPECT_TRUE (scene.armOn);
    EXPECT_TRUE (scene.bypassed);
    EXPECT_FLOAT_EQ (scene.displaySpeed, 75.0f);
    EXPECT_TRUE (scene.captureTriggerPending);
    EXPECT_TRUE (scene.hostTempoKnown);
    // No take was ever started, so the scene reports no recording and zero seconds.
    EXPECT_FALSE (scene.recording);
    EXPECT_EQ (scene.secondsRecorded, 0.0);
    EXPECT_EQ (scene.sync.status, "850 ms");
    EXPECT_EQ (scene.recordModeText, "UNTIL STOP - MAX 10 MIN");

    // A second read into the same scene must overwrite the earlier values rather than keep them.
    set (p, "bypass", 0.0f);
    set (p, "adv_pitch_mode", 0.0f);
    readProcessorInto (scene, p);
    EXPECT_FALSE (scene.bypassed);
    EXPECT_EQ (scene.pitchMode, 0);
}
