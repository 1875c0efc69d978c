#pragma once
// The program's window: a top-level X11 window titled "Hummerlin", as large as the editor
// (its persisted logical size times the scale factor, rounded as the plug-in rounds it) and
// not resizable, with the plug-in's editor opened inside it as a plug-in host would. The
// program's own loop drives it; editor changes go straight to the parameters.

#include "hummerlin_version.hpp"
#include "lib/meter_state.hpp"
#include "lib/parameter_gestures.hpp"
#include "lib/parameter_set.hpp"

#include <memory>
#include <string>

namespace hummerlin::tools::live {

inline constexpr const char* WINDOW_TITLE = PRODUCT_NAME.data();

/// There is no host to record gestures: a change is applied at once.
class DirectGestures final : public lib::ParameterGestures {
public:
    explicit DirectGestures(std::shared_ptr<lib::ParameterSet> params)
        : params_(std::move(params)) {}
    void begin_edit(lib::ParamIndex) override {}
    void set_normalized(lib::ParamIndex param, float normalized) override {
        (*params_)[param].set_normalized(normalized);
    }
    void end_edit(lib::ParamIndex) override {}

private:
    std::shared_ptr<lib::ParameterSet> params_;
};

/// Runs when the connection to the X display is lost (a dropped `ssh -X`, a logout): Xlib
/// cannot go on after it, so it must end the program, touching nothing of the window.
using DisplayLost = void (*)();

class LiveWindow {
public:
    /// Null with a one-line reason when no display or no GL context is available. From here
    /// on an X error on any connection of the program is reported (Xlib's own handler would
    /// end the program), and a lost connection calls `on_lost`.
    static std::unique_ptr<LiveWindow> open(std::shared_ptr<lib::ParameterSet> params,
                                            std::shared_ptr<lib::MeterState> meter,
                                            DisplayLost on_lost, std::string& error);
    ~LiveWindow();
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    /// Descriptors that become readable when window events wait.
    int frame_fd() const noexcept;
    int editor_fd() const noexcept;
    /// Takes pending events of both connections; notices the window manager's close.
    void handle_events();
    /// Draws one editor frame (at most every 16 ms from the loop).
    void tick();
    /// The user closed the window (or the window went away).
    bool closed() const noexcept { return closed_; }

    struct State; // the X and editor objects, kept out of this header

private:
    explicit LiveWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    bool closed_ = false;
};

} // namespace hummerlin::tools::live
