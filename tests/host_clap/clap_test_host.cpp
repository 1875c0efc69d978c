/*
 * Answers the calls a plug-in makes of its host. The TestHost constructor fills in the clap_host,
 * the plug-in asks host_get_extension for tables by name, and the callbacks that record something
 * find their TestHost again through host_data. The tables are constants shared by every TestHost,
 * so what differs between hosts lives in the object alone.
 */
#include "clap_test_host.hpp"

#include <algorithm>
#include <string_view>

namespace hummerlin::host::clap::test {
namespace {

// Relies on host_data holding the address the constructor stored. A copied TestHost would still
// lead back to the original, which is why copying is deleted.
TestHost& host_of(const clap_host* h) {
    return *static_cast<TestHost*>(h->host_data);
}

void HUMMERLIN_CLAP_CALL request_flush(const clap_host* h) {
    host_of(h).flush_requests.fetch_add(1);
}
void HUMMERLIN_CLAP_CALL params_rescan(const clap_host* h, std::uint32_t flags) {
    host_of(h).rescans.push_back(flags);
}
void HUMMERLIN_CLAP_CALL params_clear(const clap_host*, clap_id, std::uint32_t) {}
const clap_host_params HOST_PARAMS{params_rescan, params_clear, request_flush};

void HUMMERLIN_CLAP_CALL gui_hints_changed(const clap_host*) {}
// Accepts the request but never calls the plug-in's set_size in return, so a test sees the request
// by itself.
bool HUMMERLIN_CLAP_CALL gui_request_resize(const clap_host* h, std::uint32_t w, std::uint32_t ht) {
    host_of(h).resize_requests.emplace_back(w, ht);
    return true;
}
// Stands for both request_show and request_hide in HOST_GUI, and refuses both.
bool HUMMERLIN_CLAP_CALL gui_request(const clap_host*) {
    return false;
}
void HUMMERLIN_CLAP_CALL gui_closed(const clap_host*, bool) {}
const clap_host_gui HOST_GUI{gui_hints_changed, gui_request_resize, gui_request, gui_request,
                             gui_closed};

bool HUMMERLIN_CLAP_CALL register_timer(const clap_host* h, std::uint32_t, clap_id* id) {
    *id = 7;
    host_of(h).timers.push_back(*id);
    return true;
}
// Removes the first match only, so a value registered twice must be unregistered twice before the
// list is empty. False means the value was not registered, or was already given back.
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

// Fills both is_main_thread and is_audio_thread, so a plug-in checking its thread gets a yes
// wherever it asks from.
bool HUMMERLIN_CLAP_CALL thread_yes(const clap_host*) {
    return true;
}
const clap_host_thread_check HOST_THREAD_CHECK{thread_yes, thread_yes};

void HUMMERLIN_CLAP_CALL tail_changed(const clap_host* h) {
    host_of(h).tail_changes.fetch_add(1);
}
const clap_host_tail HOST_TAIL{tail_changed};

std::uint32_t HUMMERLIN_CLAP_CALL supported_dialects(const clap_host* h) {
    // The table is handed out only while note_dialects is set; the 0 answers a plug-in that kept
    // the table after a test cleared the setting.
    return host_of(h).note_dialects.value_or(0);
}
void HUMMERLIN_CLAP_CALL note_ports_rescan(const clap_host*, std::uint32_t) {}
const clap_host_note_ports HOST_NOTE_PORTS{supported_dialects, note_ports_rescan};

const void* HUMMERLIN_CLAP_CALL host_get_extension(const clap_host* h, const char* id) {
    // Must come before the string_view, which may not be built from a null pointer.
    if (id == nullptr) {
        return nullptr;
    }
    const TestHost& self = host_of(h);
    const std::string_view s(id);
    // Ids are compared by content, because the plug-in's string need not share an address with
    // ours. With offer_params off, the id matches nothing further down and ends at the final null,
    // like an unknown one.
    if (s == CLAP_EXT_PARAMS && self.offer_params) {
        return &HOST_PARAMS;
    }
    if (s == CLAP_EXT_GUI) {
        return &HOST_GUI;
    }
    if (s == CLAP_EXT_THREAD_CHECK) {
        return &HOST_THREAD_CHECK;
    }
    if (s == CLAP_EXT_TIMER_SUPPORT && self.offer_timer) {
        return &HOST_TIMER;
    }
    if (s == CLAP_EXT_POSIX_FD_SUPPORT) {
        return &HOST_POSIX_FD;
    }
    if (s == CLAP_EXT_TAIL) {
        return &HOST_TAIL;
    }
    // Tests whether the optional is set, not its value: a host given 0 still offers the extension
    // and then reports no dialects.
    if (s == CLAP_EXT_NOTE_PORTS && self.note_dialects) {
        return &HOST_NOTE_PORTS;
    }
    return nullptr;
}
void HUMMERLIN_CLAP_CALL request_restart(const clap_host*) {}
void HUMMERLIN_CLAP_CALL request_process(const clap_host* h) {
    host_of(h).process_requests.fetch_add(1);
}
void HUMMERLIN_CLAP_CALL request_callback(const clap_host* h) {
    host_of(h).callback_requests.fetch_add(1);
}

} // namespace

TestHost::TestHost(bool timer, std::optional<std::uint32_t> dialects)
    : offer_timer(timer), note_dialects(dialects) {
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "test host";
    host.vendor = "tests";
    host.url = "";
    host.version = "1";
    host.get_extension = host_get_extension;
    host.request_restart = request_restart;
    host.request_process = request_process;
    host.request_callback = request_callback;
}

} // namespace hummerlin::host::clap::test
