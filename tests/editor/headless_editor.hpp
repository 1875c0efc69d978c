/*
 * Pointer helpers queue one event and run a frame, in which the session reports edits to the
 * recorder and controls leave their rectangles in the probe. The recorder writes each value into
 * the ParameterSet the session also holds, so later frames draw the new state. Looking an item up
 * by key reads the rectangles of the latest frame.
 */
#pragma once
// A headless editor for frame tests: an EditorSession with no window, a gestures recorder
// that also applies the values (as a host would), an item probe and pointer helpers.

#include "editor/editor_session.hpp"
#include "editor/item_probe.hpp"

#include "lib/meter_state.hpp"
#include "lib/parameter_gestures.hpp"
#include "lib/parameter_set.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace hummerlin::editor::testing {

struct GestureCall {
    enum class Kind { Begin, Set, End };
    Kind kind;
    lib::ParamIndex param;
    float value = 0.0f;
    int frame = 0;
};

class RecordingGestures final : public lib::ParameterGestures {
public:
    explicit RecordingGestures(lib::ParameterSet& params) : params_(params) {}
    void begin_edit(lib::ParamIndex p) override {
        calls.push_back({GestureCall::Kind::Begin, p, 0.0f, frame});
    }
    void set_normalized(lib::ParamIndex p, float v) override {
        calls.push_back({GestureCall::Kind::Set, p, v, frame});
        params_[p].set_normalized(v);
    }
    void end_edit(lib::ParamIndex p) override {
        calls.push_back({GestureCall::Kind::End, p, 0.0f, frame});
    }

    std::vector<GestureCall> calls;
    // Number stamped on each call. HeadlessEditor raises it once per frame(), after the run, so a
    // begin, set and end with equal numbers came from the same run.
    int frame = 0;

private:
    lib::ParameterSet& params_;
};

class HeadlessEditor {
public:
    explicit HeadlessEditor(lib::EditorSize size = lib::EditorState::DEFAULT_SIZE,
                            std::span<const char* const> typeface_paths = {},
                            const PanelTexts& texts = PLUGIN_TEXTS)
        : params(std::make_shared<lib::ParameterSet>()), meter(std::make_shared<lib::MeterState>()),
          gestures(*params),
          session(std::make_unique<EditorSession>(
              params, meter, gestures, size, 1.0f,
              typeface_paths.empty() ? std::span<const char* const>(NO_TYPEFACE) : typeface_paths,
              texts)) {
        ContextScope scope(session->context());
        ItemProbe::install(&probe);
    }

    ImDrawData* frame() {
        // Cleared first, so the probe holds only what this run draws and a control that has gone
        // cannot be found.
        probe.clear();
        ImDrawData* data = session->run_frames(1.0f / 60.0f);
        ++gestures.frame;
        return data;
    }

    ProbedItem item(const std::string& key) {
        // Before the first frame there are no rectangles, so one is run here, which also advances
        // gestures.frame.
        if (probe.items().empty()) {
            frame();
        }
        auto found = probe.find(key);
        if (!found) {
            ADD_FAILURE() << "no item " << key;
            // The failure is not fatal: the test goes on with an empty item, whose centre is not a
            // real control.
            return {};
        }
        return *found;
    }

    static ImVec2 centre(const ProbedItem& item) {
        return {(item.min.x + item.max.x) * 0.5f, (item.min.y + item.max.y) * 0.5f};
    }

    void move(ImVec2 p) {
        session->queue({PointerEvent::Kind::Move, p.x, p.y});
        frame();
    }
    void press(ImVec2 p) {
        session->queue({PointerEvent::Kind::Press, p.x, p.y});
        frame();
    }
    void release(ImVec2 p) {
        session->queue({PointerEvent::Kind::Release, p.x, p.y});
        frame();
    }
    // Three frames, one per event, so the control is already hovered when the press arrives.
    void click(ImVec2 p) {
        move(p);
        press(p);
        release(p);
    }
    void click(const std::string& key) { click(centre(item(key))); }

    // No typeface file: every run uses the built-in font, whatever the machine has installed.
    static constexpr const char* NO_TYPEFACE[] = {"/nonexistent/typeface.ttf"};

    // The order matters: gestures binds to *params, and session, built last from gestures, is
    // destroyed first, while the recorder and probe still exist.
    std::shared_ptr<lib::ParameterSet> params;
    std::shared_ptr<lib::MeterState> meter;
    RecordingGestures gestures;
    ItemProbe probe;
    std::unique_ptr<EditorSession> session;
};

} // namespace hummerlin::editor::testing
