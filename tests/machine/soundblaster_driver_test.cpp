// The card's answers to the voice driver and the status word kept by virtual time.
#include <gtest/gtest.h>

#include <string>

#include "machine/cpu.h"
#include "machine/hardware/pic.h"
#include "machine/hardware/soundblaster.h"
#include "soundblaster_fixture.h"

namespace {
struct InitCase {
  const char* what;
  CardSetting card;
  uint16_t port, irq;  // what the driver is told
  bool works;
};

class InitDriverTest : public SoundBlasterTest, public ::testing::WithParamInterface<InitCase> {};

// Status() is zero in the failing cases too, since SetUpDriver registers the status address
// whatever InitDriver answered. PowerOnWith left 0x1234 there, so the zero must have been written.
TEST_P(InitDriverTest, AnswersZeroOnlyForTheCardAtItsPortAndLine) {
  const InitCase& c = GetParam();
  PowerOnWith(c.card);
  const uint16_t answer = SetUpDriver(c.port, c.irq);
  if (c.works) {
    EXPECT_EQ(answer, 0) << c.what;
  } else {
    EXPECT_NE(answer, 0) << c.what;
  }
  EXPECT_EQ(Status(), 0) << "SetStatusAddress writes the idle status";
}

INSTANTIATE_TEST_SUITE_P(
    Cards, InitDriverTest,
    ::testing::Values(InitCase{"DefaultCard", {true, 0x220, 7}, 0x220, 7, true},
                      InitCase{"CardAt240h", {true, 0x240, 7}, 0x220, 7, false},
                      InitCase{"CardOnIrq5", {true, 0x220, 5}, 0x220, 7, false},
                      InitCase{"CardAt240hIrq5DriverToldSo", {true, 0x240, 5}, 0x240, 5, true},
                      InitCase{"DriverToldAnotherPort", {true, 0x220, 7}, 0x240, 7, false},
                      InitCase{"NoCard", {false, 0x220, 7}, 0x220, 7, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SoundBlasterTest, AnImageOfAnotherVersionActsAsACardThatDoesNotWork) {
  PowerOnWith({});
  // This byte lies just past the signature, so HoldsVoiceDriver still accepts the image while
  // InitDriver refuses it and function 6 starts nothing.
  driver[VoiceDriverSignatureLength] = 0x77;
  EXPECT_TRUE(HoldsVoiceDriver(FarAddressOf(driver)));
  EXPECT_NE(SetUpDriver(), 0);
  Call(6, 0, PlaceVoice(156, std::vector<uint8_t>(10, 200)));
  EXPECT_FALSE(VoicePlaying());
  EXPECT_EQ(Status(), 0);
}

TEST_F(SoundBlasterTest, ABlockWithoutTheSignatureIsNotADriver) {
  PowerOnWith({});
  // Flipping one bit is sure to alter the signature. The far call then ends the process, so
  // EXPECT_EXIT runs it in a child.
  driver[1] ^= 0x20;
  EXPECT_FALSE(HoldsVoiceDriver(FarAddressOf(driver)));
  EXPECT_EXIT(Call(3), ::testing::ExitedWithCode(126), "machine fault");
}

struct VoiceCase {
  uint8_t timeConstant;
  uint32_t samples;
};

class VoiceTimingTest : public SoundBlasterTest, public ::testing::WithParamInterface<VoiceCase> {};

// 693 samples at time constant 156 take 693 x 100 us = 69.3 ms; the single one at 206 takes 50 us.
// Time stops one nanosecond short of the end and then steps onto it, so a status cleared early or
// late fails.
TEST_P(VoiceTimingTest, StatusDropsToZeroExactlyWhenTheSamplesHavePlayed) {
  const VoiceCase& c = GetParam();
  PowerOnWith({});
  ASSERT_EQ(SetUpDriver(), 0);
  uint8_t* voice = PlaceVoice(c.timeConstant, std::vector<uint8_t>(c.samples, 128));
  const uint32_t interruptsBefore = EndOfInterruptCount();
  Call(6, 0, voice);
  const VirtualTime start = MachineTime();
  EXPECT_NE(Status(), 0);
  EXPECT_EQ(VoiceEndTime(), start + VoiceLength(c.timeConstant, c.samples));

  PassTime(VoiceLength(c.timeConstant, c.samples) - 1);
  EXPECT_NE(Status(), 0) << "one nanosecond before the last sample has played";
  PassTime(1);
  EXPECT_EQ(Status(), 0);
  EXPECT_FALSE(VoicePlaying());
  // At least one, not exactly one: timer ticks in the same stretch also end their interrupts.
  EXPECT_GE(EndOfInterruptCount(), interruptsBefore + 1) << "the handler ended its interrupt";
}

INSTANTIATE_TEST_SUITE_P(Rates, VoiceTimingTest,
                         ::testing::Values(VoiceCase{156, 693}, VoiceCase{30, 5032},
                                           VoiceCase{206, 1}, VoiceCase{173, 13027}),
                         [](const auto& info) {
                           return "Tc" + std::to_string(info.param.timeConstant) + "Samples" +
                                  std::to_string(info.param.samples);
                         });

// The voice would last 1000 x 100 us = 100 ms. It is stopped at 10 ms, and the 200 ms that follow
// run well past its planned end.
TEST_F(SoundBlasterTest, StopVoiceClearsTheStatusAtOnceAndNoEndInterruptFollows) {
  PowerOnWith({});
  ASSERT_EQ(SetUpDriver(), 0);
  Call(6, 0, PlaceVoice(156, std::vector<uint8_t>(1000, 128)));
  PassTime(10 * Milliseconds);
  ASSERT_NE(Status(), 0);
  Call(8);
  EXPECT_EQ(Status(), 0);
  PokeWord(LinearAddress(FarAddressOf(status)), 0x5555);  // would be cleared by a stray interrupt
  PassTime(200 * Milliseconds);
  EXPECT_EQ(Status(), 0x5555);
}

// Ten samples are over after 1 ms, yet the status stays set at 5 ms because it is cleared from the
// interrupt. EnableInterrupts delivers the held interrupt before it returns, so no time has to
// pass before the last check.
TEST_F(SoundBlasterTest, TheEndOfAVoiceWaitsWhileInterruptsAreDisabled) {
  PowerOnWith({});
  ASSERT_EQ(SetUpDriver(), 0);
  Call(6, 0, PlaceVoice(156, std::vector<uint8_t>(10, 128)));
  DisableInterrupts();
  PassTime(5 * Milliseconds);
  EXPECT_NE(Status(), 0);
  EnableInterrupts();
  EXPECT_EQ(Status(), 0);
}

TEST_F(SoundBlasterTest, TerminateDriverStopsTheVoiceAndPutsTheVectorBack) {
  PowerOnWith({});
  // Vector 15 is 8 + 7, for IRQ 7, SetUpDriver's default line. It must be read before SetUpDriver,
  // which replaces it.
  const FarPointer before = GetInterruptVector(15);
  ASSERT_EQ(SetUpDriver(), 0);
  EXPECT_NE(GetInterruptVector(15), before);
  Call(6, 0, PlaceVoice(156, std::vector<uint8_t>(1000, 128)));
  Call(9);
  EXPECT_EQ(Status(), 0);
  EXPECT_FALSE(VoicePlaying());
  EXPECT_EQ(GetInterruptVector(15), before);
}
}  // namespace
