#include "gamepads.h"

#include <gtest/gtest.h>

#include "game_fixture.h"
#include "play.h"

namespace zerrit {
namespace {

struct ZoneCase {
  StickZone before;
  int value;
  StickZone after;
};

TEST(Stick, PressedBeyondAThirdLetGoWithinAQuarter) {
  using enum StickZone;
  const ZoneCase cases[] = {
      {centre, 0, centre},     {centre, -10921, centre}, {centre, -10922, up},
      {centre, 10921, centre}, {centre, 10922, down},    {centre, -32768, up},
      {centre, 32767, down},   {up, -10000, up},         {up, -8192, up},
      {up, -8191, centre},     {up, 0, centre},          {down, 9000, down},
      {down, 8192, down},      {down, 8191, centre},     {up, 32767, down},
      {down, -20000, up},      {centre, -9000, centre},
  };
  for (const ZoneCase& c : cases) {
    EXPECT_EQ(stick_zone(c.before, c.value), c.after)
        << "from " << static_cast<int>(c.before) << " at " << c.value;
  }
}

// A controller as SDL's virtual joystick, typed as a game controller, so SDL maps its
// buttons and axes in the game controller order.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc description{};
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    description.naxes = SDL_CONTROLLER_AXIS_MAX;
    description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    description.name = "Zerrit test pad";
    const int index = SDL_JoystickAttachVirtualEx(&description);
    EXPECT_GE(index, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index);
    EXPECT_NE(joystick_, nullptr) << SDL_GetError();
    id = SDL_JoystickInstanceID(joystick_);
  }
  ~VirtualPad() { unplug(); }

  void button(SDL_GameControllerButton which, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, which, down ? SDL_PRESSED : SDL_RELEASED);
  }
  void stick(int value) { SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, value); }
  void unplug() {
    if (!joystick_) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
    }
  }

  SDL_JoystickID id = -1;

 private:
  SDL_Joystick* joystick_ = nullptr;
};

class Controllers : public testing::RealGame {
 protected:
  void SetUp() override {
    RealGame::SetUp();
    // SDL drops controller presses while no window of the program has the keyboard's focus,
    // as the dummy driver's window never does.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    state().ball1_speed = {0, 0};  // no loss while the paddles are steered
    state().ball1.set_position(600, 400);
  }
  // The frame whose events see what the pads did, then the frame that moves by it.
  void frames(int count = 2) {
    for (int frame = 0; frame < count; ++frame) game->run_frame();
  }
  void push(const SDL_Event& event) {
    SDL_Event copy = event;
    SDL_PushEvent(&copy);
  }
};

TEST_F(Controllers, FirstSteersBlueSecondRedAndALeavingOnesPlaceGoesToTheNext) {
  VirtualPad first, second, third;
  frames(1);
  EXPECT_EQ(game->gamepads.steering(Side::blue), first.id);
  EXPECT_EQ(game->gamepads.steering(Side::red), second.id);

  first.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  second.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  third.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  frames();
  EXPECT_EQ(state().bluepaddle_speed, -2) << "the first controller's D-pad up";
  EXPECT_EQ(state().redpaddle_speed, 2) << "the second's D-pad down";
  EXPECT_EQ(state().bluepaddle.rect.y, 198);

  first.unplug();  // its D-pad still held
  frames();
  EXPECT_EQ(state().bluepaddle_speed, 0) << "a controller that leaves lets go of its paddle";
  EXPECT_EQ(game->gamepads.steering(Side::blue), third.id) << "the one waiting takes its place";
  third.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  frames(1);
  third.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  frames();
  EXPECT_EQ(state().bluepaddle_speed, 2);

  VirtualPad fourth;
  third.unplug();
  frames(1);
  EXPECT_EQ(game->gamepads.steering(Side::blue), fourth.id) << "a controller connected later";
}

TEST_F(Controllers, AFreedSeatGoesToTheControllerWaitingLongest) {
  VirtualPad blue, red, waiting_longest, waiting_since_later;
  frames(1);
  red.unplug();
  frames(1);
  EXPECT_EQ(game->gamepads.steering(Side::red), waiting_longest.id);
  blue.unplug();
  frames(1);
  EXPECT_EQ(game->gamepads.steering(Side::blue), waiting_since_later.id);
}

TEST_F(Controllers, UnpluggedWithItsStickPushedItsPaddleStops) {
  VirtualPad blue, red;
  frames(1);
  blue.stick(-30000);
  red.stick(30000);
  frames();
  ASSERT_EQ(state().bluepaddle_speed, -2);
  ASSERT_EQ(state().redpaddle_speed, 2);
  // SDL centres a virtual stick before it reports the removal; not every device's driver
  // does, so the removal alone must let go too.
  for (const VirtualPad* pad : {&blue, &red}) {
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = pad->id;
    push(removed);
  }
  frames();
  EXPECT_EQ(state().bluepaddle_speed, 0) << "a blue paddle steered by a stick that left";
  EXPECT_EQ(state().redpaddle_speed, 0) << "a red paddle steered by a stick that left";
}

TEST_F(Controllers, TheStickSteersLikeAKeyAroundItsDeadZone) {
  VirtualPad pad;
  frames(1);
  const int values[] = {-5000, -12000, -9000, -7000, 20000, 9000, 0};
  const int speeds[] = {0, -2, -2, 0, 2, 2, 0};
  for (std::size_t step = 0; step < std::size(values); ++step) {
    pad.stick(values[step]);
    frames(1);
    EXPECT_EQ(state().bluepaddle_speed, speeds[step]) << "stick at " << values[step];
  }
}

TEST_F(Controllers, DpadAndKeysOnOnePaddleTheNewestPressWins) {
  VirtualPad pad;
  frames(1);
  push(testing::key_down(SDL_SCANCODE_W));
  frames(1);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  frames(1);
  EXPECT_EQ(state().bluepaddle_speed, 2) << "the D-pad pressed after W";
  push(testing::key_up(SDL_SCANCODE_W));
  frames(1);
  EXPECT_EQ(state().bluepaddle_speed, 2) << "letting go of the older W changes nothing";
  push(testing::key_down(SDL_SCANCODE_W));
  frames(1);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  frames(1);
  EXPECT_EQ(state().bluepaddle_speed, -2) << "nor does letting go of the older D-pad";
  push(testing::key_up(SDL_SCANCODE_W));
  frames(1);
  EXPECT_EQ(state().bluepaddle_speed, 0);
}

TEST_F(Controllers, AbAndStartStartANewGameOnlyAfterALoss) {
  VirtualPad pad;
  frames(1);
  for (auto button :
       {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_START}) {
    state().score = 4;
    state().lost = false;
    pad.button(button, true);
    frames(1);
    pad.button(button, false);
    frames(1);
    EXPECT_EQ(state().score, 4) << "during play, button " << button << " changes nothing";
    EXPECT_EQ(state().ball1.rect.x, 600);

    state().lost = true;
    pad.button(button, true);
    frames(1);
    pad.button(button, false);
    frames(1);
    EXPECT_FALSE(state().lost) << "button " << button;
    EXPECT_EQ(state().score, 0);
    EXPECT_EQ(state().ball1.rect.x, 640 + 2) << "a new game, one frame on";
    state().ball1_speed = {0, 0};
    state().ball1.set_position(600, 400);
  }
}

TEST_F(Controllers, APressWaitsWhilePausedAndSteersAtTheResumeIfHeld) {
  VirtualPad pad;
  frames(1);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  frames(1);
  push(testing::key_down(SDL_SCANCODE_P));
  frames(1);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  frames(1);
  push(testing::key_down(SDL_SCANCODE_P));
  frames();
  EXPECT_EQ(state().bluepaddle_speed, 2) << "the D-pad down held at the resume";
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  push(testing::key_down(SDL_SCANCODE_P));
  frames(1);
  pad.stick(30000);
  frames(1);
  EXPECT_EQ(state().bluepaddle_speed, 0) << "the stick pushed while paused waits";
  push(testing::key_down(SDL_SCANCODE_P));
  frames(1);
  EXPECT_EQ(state().bluepaddle_speed, 2) << "and steers at the resume";
}

}  // namespace
}  // namespace zerrit
