/*
 * Plays the host for a plug-in loaded from its built module, and wraps one plug-in instance for
 * the tests. The plug-in finds the callback tables here through host_get_extension, and the
 * callbacks record its requests in the TestHost behind host_data, where tests read them. Instance
 * takes the factory from ClapModule::get, creates the plug-in, fetches its extensions and destroys
 * it at the end. The remaining helpers build events, framed state and test signals.
 */
#include "clap_test_host.hpp"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hummerlin::host::clap::test {
namespace {

// Relies on the TestHost constructor having stored its own address in host_data.
TestHost& host_of(const clap_host* h) {
    return *static_cast<TestHost*>(h->host_data);
}

void HUMMERLIN_CLAP_CALL request_flush(const clap_host* h) {
    ++host_of(h).flush_requests;
}
void HUMMERLIN_CLAP_CALL params_rescan(const clap_host* h, std::uint32_t flags) {
    host_of(h).rescans.push_back(flags);
}
void HUMMERLIN_CLAP_CALL params_clear(const clap_host*, clap_id, std::uint32_t) {}
// The table is filled by position, so the order must match the ABI struct: rescan, clear,
// request_flush.
const clap_host_params HOST_PARAMS{params_rescan, params_clear, request_flush};

void HUMMERLIN_CLAP_CALL gui_hints_changed(const clap_host*) {}
// Records the size as width, then height, and agrees without resizing anything, so a test can
// check what was asked.
bool HUMMERLIN_CLAP_CALL gui_request_resize(const clap_host* h, std::uint32_t w, std::uint32_t ht) {
    host_of(h).resize_requests.emplace_back(w, ht);
    return true;
}
// Stands in for both the show and the hide request, and refuses them.
bool HUMMERLIN_CLAP_CALL gui_request(const clap_host*) {
    return false;
}
void HUMMERLIN_CLAP_CALL gui_closed(const clap_host*, bool) {}
const clap_host_gui HOST_GUI{gui_hints_changed, gui_request_resize, gui_request, gui_request,
                             gui_closed};

// Hands out the same id for each timer and ignores the period, since no timer runs here: a test
// calls on_timer itself.
bool HUMMERLIN_CLAP_CALL register_timer(const clap_host* h, std::uint32_t, clap_id* id) {
    *id = 7;
    host_of(h).timers.push_back(*id);
    return true;
}
// Removes the first match only and answers false when there is none, so unregistering something
// twice is reported to the plug-in as a failure.
template <typename T> bool forget(std::vector<T>& v, T x) {
    const auto it = std::find(v.begin(), v.end(), x);
    if (it == v.end()) {
        return false;
    }
    v.erase(it);
    return true;
}
bool HUMMERLIN_CLAP_CALL unregister_timer(const clap_host* h, clap_id id) {
    return forget(host_of(h).timers, id);
}
const clap_host_timer_support HOST_TIMER{register_timer, unregister_timer};

bool HUMMERLIN_CLAP_CALL register_fd(const clap_host* h, int fd, std::uint32_t) {
    host_of(h).watched_fds.push_back(fd);
    return true;
}
bool HUMMERLIN_CLAP_CALL modify_fd(const clap_host*, int, std::uint32_t) {
    return true;
}
bool HUMMERLIN_CLAP_CALL unregister_fd(const clap_host* h, int fd) {
    return forget(host_of(h).watched_fds, fd);
}
const clap_host_posix_fd_support HOST_POSIX_FD{register_fd, modify_fd, unregister_fd};

// Answers yes to both the main-thread and the audio-thread question, so a test may call the
// plug-in from its single thread in either role.
bool HUMMERLIN_CLAP_CALL thread_yes(const clap_host*) {
    return true;
}
const clap_host_thread_check HOST_THREAD_CHECK{thread_yes, thread_yes};

// Ids are compared by content, because the module passes its own copies of the strings. Params and
// timer support depend on the TestHost's offer flags at the time of the call, which lets a test
// imitate a host that lacks them. An unknown id gets null.
const void* HUMMERLIN_CLAP_CALL host_get_extension(const clap_host* h, const char* id) {
    const std::string_view s(id);
    if (s == CLAP_EXT_PARAMS && host_of(h).offer_params) {
        return &HOST_PARAMS;
    }
    if (s == CLAP_EXT_GUI) {
        return &HOST_GUI;
    }
    if (s == CLAP_EXT_THREAD_CHECK) {
        return &HOST_THREAD_CHECK;
    }
    if (s == CLAP_EXT_TIMER_SUPPORT && host_of(h).offer_timer) {
        return &HOST_TIMER;
    }
    if (s == CLAP_EXT_POSIX_FD_SUPPORT) {
        return &HOST_POSIX_FD;
    }
    return nullptr;
}
// Restart, process and callback requests are accepted and ignored, so no main-thread callback
// follows from one.
void HUMMERLIN_CLAP_CALL host_request(const clap_host*) {}

} // namespace

// The static local makes loading and init happen once, even with several callers. On failure a
// test failure is recorded and the module is returned with a null factory, which callers have to
// check.
const ClapModule& ClapModule::get() {
    static const ClapModule module = [] {
        ClapModule m;
#ifdef _WIN32
        HMODULE handle = LoadLibraryA(HUMMERLIN_CLAP_PATH);
        if (handle == nullptr) {
            ADD_FAILURE() << "LoadLibrary " << HUMMERLIN_CLAP_PATH << ": error " << GetLastError();
            return m;
        }
        m.entry = reinterpret_cast<const clap_plugin_entry*>(GetProcAddress(handle, "clap_entry"));
#else
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test, and
        // RTLD_LOCAL keeps the module's symbols from serving later loads.
        void* handle = dlopen(HUMMERLIN_CLAP_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            ADD_FAILURE() << "dlopen " << HUMMERLIN_CLAP_PATH << ": " << dlerror();
            return m;
        }
        m.entry = static_cast<const clap_plugin_entry*>(dlsym(handle, "clap_entry"));
#endif
        // The factory may be asked for only after init has succeeded; otherwise it stays null.
        if (m.entry != nullptr && m.entry->init(HUMMERLIN_CLAP_PATH)) {
            m.factory = static_cast<const clap_plugin_factory*>(
                m.entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        }
        return m; // the module stays loaded for the whole run, as hosts keep it
    }();
    return module;
}

// host_data points at this object, so it has to stay at the same address for as long as a plug-in
// uses it.
TestHost::TestHost(bool timer) : offer_timer(timer) {
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "test host";
    host.vendor = "tests";
    host.url = "";
    host.version = "1";
    host.get_extension = host_get_extension;
    host.request_restart = host_request;
    host.request_process = host_request;
    host.request_callback = host_request;
}

clap_event_param_value param_value(clap_id id, double value, std::uint32_t time) {
    clap_event_param_value e{};
    e.header = {sizeof(e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    // The -1 values are wildcards: the event addresses the parameter as a whole.
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.value = value;
    return e;
}

clap_event_param_mod param_mod(clap_id id, double amount, std::uint32_t time) {
    clap_event_param_mod e{};
    e.header = {sizeof(e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};
    e.param_id = id;
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.amount = amount;
    return e;
}

clap_event_transport transport_at(std::uint32_t time) {
    clap_event_transport t{};
    t.header = {sizeof(t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    // Only tempo and the playing state are flagged as valid, so the zeroed beat, bar and loop
    // fields are not claimed.
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = 120.0;
    return t;
}

// Puts the document's length in front of it as 8 bytes, lowest byte first. A size of 300, or
// 0x12C, begins 2C 01 and continues with six zero bytes.
std::string framed(std::string_view document) {
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i) {
        // Widening to 64 bits keeps shifts of up to 56 defined where size_t has 32 bits.
        out[i] = static_cast<char>((std::uint64_t{document.size()} >> (8 * i)) & 0xFF);
    }
    out.append(document);
    return out;
}

// A failure is recorded but does not end the test, and p is then null. With init false the plug-in
// is left uninitialised, so a test can examine that state.
Instance::Instance(TestHost& host, bool init) : host_(host) {
    const ClapModule& m = ClapModule::get();
    if (m.factory == nullptr) {
        ADD_FAILURE() << "no plug-in factory";
        return;
    }
    p = m.factory->create_plugin(m.factory, &host_.host, PLUGIN_ID);
    if (p == nullptr) {
        ADD_FAILURE() << "create_plugin failed";
        return;
    }
    if (init) {
        EXPECT_TRUE(p->init(p));
    }
    params = static_cast<const clap_plugin_params*>(p->get_extension(p, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state*>(p->get_extension(p, CLAP_EXT_STATE));
    gui = static_cast<const clap_plugin_gui*>(p->get_extension(p, CLAP_EXT_GUI));
    audio_ports =
        static_cast<const clap_plugin_audio_ports*>(p->get_extension(p, CLAP_EXT_AUDIO_PORTS));
    ports_config = static_cast<const clap_plugin_audio_ports_config*>(
        p->get_extension(p, CLAP_EXT_AUDIO_PORTS_CONFIG));
}

// Calls into the plug-in, which may call the host back, so the TestHost must outlive the Instance.
Instance::~Instance() {
    if (p != nullptr) {
        p->destroy(p);
    }
}

// Processing starts only if activation succeeded, and blocks may be from 1 to max_frames long.
bool Instance::activate(double rate, std::uint32_t max_frames) {
    return p->activate(p, rate, 1, max_frames) && p->start_processing(p);
}

double Instance::value(clap_id id) const {
    double v = -1.0;
    EXPECT_TRUE(params->get_value(p, id, &v)) << id;
    return v;
}

std::string Instance::save() const {
    OutStream out;
    EXPECT_TRUE(state->save(p, &out.stream));
    return out.bytes;
}

// Returns the plug-in's answer unchecked, unlike save, so tests can also feed it state that should
// be refused.
bool Instance::load(const std::string& bytes) const {
    InStream in(bytes);
    return state->load(p, &in.stream);
}

// The channel vectors are taken by value, so their pointer arrays live until the call returns.
// Null event arguments become null lists, and a steady_time of -1 means that the host has none.
clap_process_status Instance::process(std::uint32_t frames, std::vector<float*> in,
                                      std::vector<float*> out, const InputList* events,
                                      OutputList* out_events,
                                      const clap_event_transport* transport) const {
    clap_audio_buffer in_buf{in.data(), nullptr, static_cast<std::uint32_t>(in.size()), 0, 0};
    clap_audio_buffer out_buf{out.data(), nullptr, static_cast<std::uint32_t>(out.size()), 0, 0};
    clap_process proc{};
    proc.steady_time = -1;
    proc.frames_count = frames;
    proc.transport = transport;
    proc.audio_inputs = &in_buf;
    proc.audio_outputs = &out_buf;
    proc.audio_inputs_count = 1;
    proc.audio_outputs_count = 1;
    proc.in_events = events != nullptr ? events->list() : nullptr;
    proc.out_events = out_events != nullptr ? out_events->list() : nullptr;
    return p->process(p, &proc);
}

std::vector<float> sine(std::size_t n, double freq, double rate, float amp) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The phase comes from the sample index and is not accumulated, so rounding errors do not
        // build up. At 12000 Hz and a rate of 48000, sample 1 is a quarter turn and equals amp.
        v[i] = amp * static_cast<float>(
                         std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate));
    }
    return v;
}

} // namespace hummerlin::host::clap::test
