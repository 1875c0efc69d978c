// hummerlin-live with its window, in a private Xvfb: a top-level "Hummerlin" window of the
// editor's size that cannot be resized, a click in the editor that changes the engine at once
// (and is saved), and closing the window as a way out that ends the sounding note.
#include "editor_look.hpp"
#include "live_session.hpp"
#include "tools/live/live_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

namespace hummerlin::tests::live {
namespace {

using tools::testing::TempDir;

class LiveWindowTest : public hosting::HostWindow {
protected:
    // The program's top-level window, found by its title.
    Window find_frame() const {
        Window found = 0;
        wait_for(
            [&] {
                Window root = 0;
                Window up = 0;
                Window* kids = nullptr;
                unsigned int n = 0;
                XQueryTree(display_, DefaultRootWindow(display_), &root, &up, &kids, &n);
                for (unsigned int i = 0; i < n && found == 0; ++i) {
                    char* name = nullptr;
                    if (XFetchName(display_, kids[i], &name) != 0 && name != nullptr) {
                        if (std::string(name) == "Hummerlin") {
                            found = kids[i];
                        }
                        XFree(name);
                    }
                }
                if (kids != nullptr) {
                    XFree(kids);
                }
                return found != 0;
            },
            10000);
        return found;
    }

    // The window of a session once the program is connected; 0, the test failed, otherwise.
    Window connected_frame(LiveSession& s) const {
        if (!s.program || !s.wait_connected()) {
            ADD_FAILURE() << "not connected: " << (s.program ? s.program->err() : "");
            return 0;
        }
        const Window frame = find_frame();
        if (frame == 0) {
            ADD_FAILURE() << "no window: " << s.program->err();
        }
        return frame;
    }

    Window only_child(Window w) const {
        Window root = 0;
        Window up = 0;
        Window* kids = nullptr;
        unsigned int n = 0;
        XQueryTree(display_, w, &root, &up, &kids, &n);
        const Window child = n == 1 ? kids[0] : 0;
        if (kids != nullptr) {
            XFree(kids);
        }
        return child;
    }

    void close_window(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, &e);
        XSync(display_, False);
    }
};

TEST_F(LiveWindowTest, AFixedSizeWindowWhoseClicksReachTheEngineAndWhoseCloseEndsTheNote) {
    TempDir dir;
    LiveSession s(dir, {}, /*with_window=*/true);
    const Window frame = connected_frame(s);
    ASSERT_NE(frame, 0u);

    EXPECT_EQ(size_of(frame), (std::pair<int, int>{460, 660}));
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(display_, frame, &hints, &supplied), 0);
    EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
    EXPECT_EQ(hints.min_width, 460);
    EXPECT_EQ(hints.max_width, 460);
    EXPECT_EQ(hints.min_height, 660);
    EXPECT_EQ(hints.max_height, 660);
    Window editor = 0;
    ASSERT_TRUE(wait_for([&] { return (editor = only_child(frame)) != 0; }, 5000));

    // "+1" clicked during the first tone sets the octave of the second.
    const std::string clip = dir.file("tones.wav");
    tools::testing::write_clip(clip, 48000, 1, {{62, 0.1, 1.5}, {62, 2.0, 5.0}}, 7.5);
    s.player->load(clip_samples(clip), false);
    s.player->play_now();
    auto sounding = [&](int note) {
        const auto notes = pair_notes(s.recorder->events(), 0);
        return !notes.empty() && notes.back().note == note && notes.back().offset < 0;
    };
    ASSERT_TRUE(wait_for([&] { return sounding(62); }, 5000));
    // The editor takes the pointer's moves and each button change in frames of their own, so
    // the click may come at once; the program's loop draws the frames.
    const hosting::LaidOutItem plus_one = hosting::laid_out("chip:+1");
    click(editor, plus_one.centre_x(), plus_one.centre_y());
    EXPECT_TRUE(wait_for([&] { return sounding(74); }, 5000)) << "the octave went up";

    close_window(frame);
    EXPECT_EQ(s.program->wait(5000), 0) << s.program->err();
    const auto notes = pair_notes(s.recorder->events(), 0);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().note, 74);
    EXPECT_GE(notes.back().offset, notes.back().onset) << "closing the window ended the note";
    const std::string saved = tools::testing::read_file(s.config_home + "/hummerlin/live.json");
    EXPECT_NE(saved.find(R"("octave":{"i32":1})"), std::string::npos) << saved;
}

// A tone long enough that a note sounds when the fault comes; returns once it does.
bool sing_a_long_tone(LiveSession& s, TempDir& dir) {
    const std::string clip = dir.file("tone.wav");
    tools::testing::write_clip(clip, 48000, 1, {{62, 0.1, 5.0}}, 5.5);
    s.player->load(clip_samples(clip), false);
    s.player->play_now();
    return wait_for(
        [&] {
            const auto notes = pair_notes(s.recorder->events(), 0);
            return !notes.empty() && notes.back().offset < 0;
        },
        5000);
}

bool last_note_ended(const LiveSession& s) {
    const auto notes = pair_notes(s.recorder->events(), 0);
    return !notes.empty() && notes.back().offset >= notes.back().onset;
}

// An `ssh -X` dropped, a logout: the X server closes the program's connection. Xlib's own
// handler would end the program on the spot with the note sounding.
TEST_F(LiveWindowTest, LosingTheXConnectionEndsTheNoteAndSavesBeforeLeaving) {
    TempDir dir;
    LiveSession s(dir, {}, /*with_window=*/true);
    const Window frame = connected_frame(s);
    ASSERT_NE(frame, 0u);
    const std::string file = s.config_home + "/hummerlin/live.json";
    ASSERT_FALSE(std::filesystem::exists(file)) << "a first run saves on its way out";
    ASSERT_TRUE(sing_a_long_tone(s, dir));

    XKillClient(display_, frame); // closes the connection that made the window
    XSync(display_, False);
    EXPECT_EQ(s.program->wait(5000), 1) << s.program->err();
    EXPECT_TRUE(last_note_ended(s));
    EXPECT_EQ(count_of(s.program->err(), "the connection to the X display was lost"), 1u)
        << s.program->err();
    EXPECT_TRUE(std::filesystem::exists(file));
}

// A failed X request (here one on a window that is gone) is reported and the program runs on:
// Xlib's own handler would end it on the spot, with the note sounding.
TEST_F(LiveWindowTest, AnXErrorIsReportedAndTheProgramRunsOn) {
    auto params = std::make_shared<lib::ParameterSet>();
    auto meter = std::make_shared<lib::MeterState>();
    std::string error;
    testing::internal::CaptureStderr();
    const auto window = tools::live::LiveWindow::open(params, meter, nullptr, error);
    ASSERT_TRUE(window) << error;
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(other, gone);
    for (int i = 0; i < 5; ++i) {
        XMapWindow(other, gone);
        XSync(other, False);
    }
    XCloseDisplay(other);
    window->tick();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(err, "hummerlin-live: X error: BadWindow"), 3u) << err;
    EXPECT_EQ(count_of(err, "further ones are not reported"), 1u) << err;
    EXPECT_FALSE(window->closed());
}

// A saved size no window should have, or one larger than the screen: the window opens at the
// default size (a 65535 x 65535 window crashes GL drivers; 0 x 0 cannot be made).
TEST_F(LiveWindowTest, AnUnusableSavedWindowSizeOpensAtTheDefault) {
    const Screen* screen = DefaultScreenOfDisplay(display_);
    std::string larger_than_screen = "[";
    larger_than_screen += std::to_string(WidthOfScreen(screen) + 1);
    larger_than_screen += ",400]";
    for (const std::string& size :
         {std::string("[65535,65535]"), std::string("[0,0]"), larger_than_screen}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const std::string config = (dir.path() / "config/hummerlin").string();
        std::filesystem::create_directories(config);
        std::ofstream(config + "/live.json")
            << R"({"params":{},"fields":{"editor-state-2":"{\"size\":)" << size << R"(}"}})";
        LiveSession s(dir, {}, /*with_window=*/true);
        const Window frame = connected_frame(s);
        ASSERT_NE(frame, 0u);
        EXPECT_EQ(size_of(frame), (std::pair<int, int>{460, 660}));
        close_window(frame);
        EXPECT_EQ(s.program->wait(5000), 0) << s.program->err();
    }
}

} // namespace
} // namespace hummerlin::tests::live
