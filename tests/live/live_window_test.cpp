// hummerlin-live with its window, in a private Xvfb: a top-level "Hummerlin" window of the
// editor's size that cannot be resized, a click in the editor that changes the engine at once
// (and is saved), and closing the window as a way out that ends the sounding note.
#include "editor_look.hpp"
#include "live_session.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <csignal>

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
    ASSERT_TRUE(s.program);
    ASSERT_TRUE(s.wait_connected()) << s.program->err();
    const Window frame = find_frame();
    ASSERT_NE(frame, 0u) << s.program->err();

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

} // namespace
} // namespace hummerlin::tests::live
