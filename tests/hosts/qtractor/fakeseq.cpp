// fakeseq: an in-process stand-in for the ALSA sequencer, for hosts that insist on one.
//
// This machine has no /dev/snd/seq (no ALSA in its kernel), and Qtractor refuses to start its
// audio/MIDI engine without a sequencer client. Preloaded into Qtractor (LD_PRELOAD), this
// library answers the snd_seq_* calls that take a sequencer handle, inside the process:
// clients, ports, subscriptions, one timer-driven queue per snd_seq_alloc_queue (tempo, ppq,
// skew), scheduled delivery by tick or real time, port time-stamping, poll descriptors (pipes)
// and queries. The plain struct accessors (snd_seq_port_info_set_name and the like) stay the
// real libasound ones.
//
// Besides the host's own clients it shows two fixed ones, as a kernel with snd-seq-dummy would:
//   0:0 "System Timer", 0:1 "System Announce"  (client 0, "System")
//   14:0 "Midi Through Port-0"                  (client 14, "Midi Through"): whatever is
//        delivered to it is logged and passed on to the ports subscribed to it.
//
// Log (FAKESEQ_LOG, default /tmp/fakeseq.log), one line per event, tab separated:
//   kind  wall_s  queue_tick  ev_tick  src  dest  type  ch  note/param  vel/value
// kind is OUT (an event the host emitted, at the moment it is delivered) or THRU (an event that
// reached 14:0). Queue state changes are logged as QUEUE lines.

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Mirrors of the kernel's structures behind two opaque types whose fields have no setters.
struct QueueStatusMirror {
    int queue;
    int events;
    unsigned int tick;
    struct {
        unsigned int tv_sec, tv_nsec;
    } time;
    int running;
    int flags;
    char reserved[64];
};
struct QuerySubsMirror {
    snd_seq_addr_t root;
    int type;
    int index;
    int num_subs;
    snd_seq_addr_t addr;
    unsigned char queue;
    unsigned int flags;
    char reserved[64];
};

constexpr int THRU_CLIENT = 14;

struct Port {
    int id = 0;
    std::string name;
    unsigned int caps = 0;
    unsigned int type = 0;
    bool timestamping = false;
    bool ts_real = false;
    int ts_queue = 0;
};

struct StoredEvent {
    snd_seq_event_t ev{};
    std::vector<unsigned char> ext; // variable-length payload (sysex)
};

struct Client {
    int id = 0;
    std::string name;
    bool fake = false; // 0 and 14: not opened by the host
    std::map<int, Port> ports;
    int next_port = 0;
    int pipe_r = -1, pipe_w = -1;
    std::deque<StoredEvent> input;
    StoredEvent last_input;          // what snd_seq_event_input handed out last
    std::vector<StoredEvent> output; // buffered by snd_seq_event_output until drained
};

struct Queue {
    int id = 0;
    int owner = 0;
    bool running = false;
    unsigned int tempo = 500000; // us per quarter
    int ppq = 96;
    unsigned int skew = 0x10000, skew_base = 0x10000;
    // position = base + elapsed since t0 (while running)
    double base_tick = 0.0;
    double base_real = 0.0; // seconds
    double t0 = 0.0;        // monotonic seconds at last rebase
};

struct Sub {
    snd_seq_addr_t sender, dest;
};

struct Scheduled {
    int queue;
    bool real;
    double due; // tick or seconds
    unsigned long long seq;
    int from_client;
    StoredEvent e;
};

std::recursive_mutex g_mx;
std::map<int, std::unique_ptr<Client>> g_clients;
std::map<int, Queue> g_queues;
std::vector<Sub> g_subs;
std::vector<Scheduled> g_sched;
unsigned long long g_sched_seq = 0;
int g_next_client = 128;
int g_next_queue = 0;
std::thread g_thread;
std::atomic<bool> g_thread_started{false};
FILE* g_log = nullptr;
double g_t_start = 0.0;

double now_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void logf(const char* fmt, ...) {
    if (!g_log) {
        const char* path = getenv("FAKESEQ_LOG");
        g_log = fopen(path ? path : "/tmp/fakeseq.log", "a");
        if (!g_log)
            return;
        setvbuf(g_log, nullptr, _IOLBF, 0);
    }
    va_list ap;
    va_start(ap, fmt);
    vfprintf(g_log, fmt, ap);
    va_end(ap);
}

void ensure_fixed_clients() {
    if (g_clients.count(0))
        return;
    g_t_start = now_s();
    auto sys = std::make_unique<Client>();
    sys->id = 0;
    sys->name = "System";
    sys->fake = true;
    Port timer{0, "Timer", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE, 0};
    Port ann{1, "Announce", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, 0};
    sys->ports[0] = timer;
    sys->ports[1] = ann;
    g_clients[0] = std::move(sys);
    auto thru = std::make_unique<Client>();
    thru->id = THRU_CLIENT;
    thru->name = "Midi Through";
    thru->fake = true;
    Port p{0, "Midi Through Port-0",
           SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_READ |
               SND_SEQ_PORT_CAP_SUBS_WRITE,
           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SOFTWARE};
    thru->ports[0] = p;
    g_clients[THRU_CLIENT] = std::move(thru);
    logf("# fakeseq started pid=%d\n", getpid());
}

Client* C(snd_seq_t* h) {
    return reinterpret_cast<Client*>(h);
}

double queue_tick(const Queue& q, double t) {
    if (!q.running)
        return q.base_tick;
    const double rate =
        double(q.ppq) * 1e6 / double(q.tempo) * double(q.skew) / double(q.skew_base);
    return q.base_tick + (t - q.t0) * rate;
}
double queue_real(const Queue& q, double t) {
    if (!q.running)
        return q.base_real;
    return q.base_real + (t - q.t0) * double(q.skew) / double(q.skew_base);
}
void rebase(Queue& q, double t) {
    q.base_tick = queue_tick(q, t);
    q.base_real = queue_real(q, t);
    q.t0 = t;
}

const char* type_name(int t) {
    switch (t) {
    case SND_SEQ_EVENT_NOTEON:
        return "NOTEON";
    case SND_SEQ_EVENT_NOTEOFF:
        return "NOTEOFF";
    case SND_SEQ_EVENT_NOTE:
        return "NOTE";
    case SND_SEQ_EVENT_KEYPRESS:
        return "KEYPRESS";
    case SND_SEQ_EVENT_CONTROLLER:
        return "CC";
    case SND_SEQ_EVENT_PGMCHANGE:
        return "PGM";
    case SND_SEQ_EVENT_CHANPRESS:
        return "CHANPRESS";
    case SND_SEQ_EVENT_PITCHBEND:
        return "PITCHBEND";
    case SND_SEQ_EVENT_SYSEX:
        return "SYSEX";
    case SND_SEQ_EVENT_CLOCK:
        return "CLOCK";
    case SND_SEQ_EVENT_START:
        return "START";
    case SND_SEQ_EVENT_STOP:
        return "STOP";
    case SND_SEQ_EVENT_CONTINUE:
        return "CONTINUE";
    case SND_SEQ_EVENT_SONGPOS:
        return "SONGPOS";
    case SND_SEQ_EVENT_ECHO:
        return "ECHO";
    default:
        return nullptr;
    }
}

void log_event(const char* kind, const snd_seq_event_t& ev, double t) {
    double qt = -1;
    auto it = g_queues.begin();
    if (it != g_queues.end())
        qt = queue_tick(it->second, t);
    const char* tn = type_name(ev.type);
    char tbuf[16];
    if (!tn) {
        snprintf(tbuf, sizeof tbuf, "T%d", ev.type);
        tn = tbuf;
    }
    int ch = 0, a = 0, b = 0;
    switch (ev.type) {
    case SND_SEQ_EVENT_NOTEON:
    case SND_SEQ_EVENT_NOTEOFF:
    case SND_SEQ_EVENT_NOTE:
    case SND_SEQ_EVENT_KEYPRESS:
        ch = ev.data.note.channel;
        a = ev.data.note.note;
        b = ev.data.note.velocity;
        break;
    case SND_SEQ_EVENT_CONTROLLER:
    case SND_SEQ_EVENT_PGMCHANGE:
    case SND_SEQ_EVENT_CHANPRESS:
    case SND_SEQ_EVENT_PITCHBEND:
        ch = ev.data.control.channel;
        a = int(ev.data.control.param);
        b = ev.data.control.value;
        break;
    case SND_SEQ_EVENT_SYSEX:
        a = int(ev.data.ext.len);
        break;
    default:
        break;
    }
    logf("%s\t%.6f\t%.1f\t%u\t%d:%d\t%d:%d\t%s\t%d\t%d\t%d\n", kind, t - g_t_start, qt,
         ev.time.tick, ev.source.client, ev.source.port, ev.dest.client, ev.dest.port, tn, ch, a,
         b);
}

void wake(Client* c) {
    if (c->pipe_w >= 0) {
        char x = 1;
        (void)!write(c->pipe_w, &x, 1);
    }
}

void deliver(const StoredEvent& se, double t, int depth = 0);

void apply_queue_control(const snd_seq_event_t& ev, double t) {
    auto it = g_queues.find(ev.data.queue.queue);
    if (it == g_queues.end())
        return;
    Queue& q = it->second;
    switch (ev.type) {
    case SND_SEQ_EVENT_START:
        q.base_tick = 0;
        q.base_real = 0;
        q.t0 = t;
        q.running = true;
        logf("QUEUE\t%.6f\tstart q=%d tempo=%u ppq=%d\n", t - g_t_start, q.id, q.tempo, q.ppq);
        break;
    case SND_SEQ_EVENT_STOP:
        rebase(q, t);
        q.running = false;
        logf("QUEUE\t%.6f\tstop q=%d tick=%.1f\n", t - g_t_start, q.id, q.base_tick);
        break;
    case SND_SEQ_EVENT_CONTINUE:
        q.t0 = t;
        q.running = true;
        logf("QUEUE\t%.6f\tcontinue q=%d\n", t - g_t_start, q.id);
        break;
    case SND_SEQ_EVENT_TEMPO:
        rebase(q, t);
        q.tempo = ev.data.queue.param.value;
        break;
    case SND_SEQ_EVENT_SETPOS_TICK:
        rebase(q, t);
        q.base_tick = ev.data.queue.param.time.tick;
        break;
    default:
        break;
    }
}

void deliver_to_port(const StoredEvent& se, snd_seq_addr_t dest, double t, int depth) {
    auto cit = g_clients.find(dest.client);
    if (cit == g_clients.end())
        return;
    Client* c = cit->second.get();
    auto pit = c->ports.find(dest.port);
    if (pit == c->ports.end())
        return;
    StoredEvent copy = se;
    copy.ev.dest = dest;
    if (copy.ev.type == SND_SEQ_EVENT_SYSEX || snd_seq_ev_is_variable(&copy.ev))
        copy.ev.data.ext.ptr = copy.ext.data();
    if (dest.client == 0) {
        if (dest.port == 0)
            apply_queue_control(copy.ev, t);
        return;
    }
    if (dest.client == THRU_CLIENT) {
        log_event("THRU", copy.ev, t);
        if (depth < 4) {
            StoredEvent fwd = copy;
            fwd.ev.source.client = THRU_CLIENT;
            fwd.ev.source.port = dest.port;
            fwd.ev.dest.client = SND_SEQ_ADDRESS_SUBSCRIBERS;
            fwd.ev.dest.port = SND_SEQ_ADDRESS_UNKNOWN;
            deliver(fwd, t, depth + 1);
        }
        return;
    }
    const Port& p = pit->second;
    if (p.timestamping) {
        auto qit = g_queues.find(p.ts_queue);
        if (qit != g_queues.end()) {
            copy.ev.queue = p.ts_queue;
            copy.ev.flags &= ~(SND_SEQ_TIME_STAMP_MASK | SND_SEQ_TIME_MODE_MASK);
            if (p.ts_real) {
                const double r = queue_real(qit->second, t);
                copy.ev.flags |= SND_SEQ_TIME_STAMP_REAL;
                copy.ev.time.time.tv_sec = (unsigned int)r;
                copy.ev.time.time.tv_nsec = (unsigned int)((r - (unsigned int)r) * 1e9);
            } else {
                copy.ev.flags |= SND_SEQ_TIME_STAMP_TICK;
                copy.ev.time.tick = (snd_seq_tick_time_t)queue_tick(qit->second, t);
            }
        }
    }
    c->input.push_back(std::move(copy));
    wake(c);
}

void deliver(const StoredEvent& se, double t, int depth) {
    const snd_seq_event_t& ev = se.ev;
    if (depth == 0 && ev.source.client >= 128)
        log_event("OUT", ev, t);
    if (ev.dest.client == SND_SEQ_ADDRESS_SUBSCRIBERS) {
        std::vector<snd_seq_addr_t> dests;
        for (const Sub& s : g_subs)
            if (s.sender.client == ev.source.client && s.sender.port == ev.source.port)
                dests.push_back(s.dest);
        for (auto d : dests)
            deliver_to_port(se, d, t, depth);
    } else if (ev.dest.client != SND_SEQ_ADDRESS_BROADCAST) {
        deliver_to_port(se, ev.dest, t, depth);
    }
}

// What the kernel tells subscribers of 0:1 (System Announce) when the graph changes.
void announce(int type, int client, int port) {
    StoredEvent se;
    snd_seq_ev_clear(&se.ev);
    se.ev.type = type;
    se.ev.source.client = 0;
    se.ev.source.port = 1;
    se.ev.dest.client = SND_SEQ_ADDRESS_SUBSCRIBERS;
    se.ev.dest.port = SND_SEQ_ADDRESS_UNKNOWN;
    se.ev.queue = SND_SEQ_QUEUE_DIRECT;
    se.ev.data.addr.client = (unsigned char)client;
    se.ev.data.addr.port = (unsigned char)port;
    deliver(se, now_s());
}

void dispatcher() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        std::lock_guard<std::recursive_mutex> lk(g_mx);
        const double t = now_s();
        std::vector<Scheduled> due;
        for (auto it = g_sched.begin(); it != g_sched.end();) {
            auto qit = g_queues.find(it->queue);
            bool ready;
            if (qit == g_queues.end())
                ready = true;
            else if (!qit->second.running)
                ready = false;
            else
                ready =
                    (it->real ? queue_real(qit->second, t) : queue_tick(qit->second, t)) >= it->due;
            if (ready) {
                due.push_back(std::move(*it));
                it = g_sched.erase(it);
            } else
                ++it;
        }
        std::stable_sort(due.begin(), due.end(), [](const Scheduled& a, const Scheduled& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        for (auto& s : due)
            deliver(s.e, t);
    }
}

void start_thread() {
    bool expected = false;
    if (g_thread_started.compare_exchange_strong(expected, true)) {
        g_thread = std::thread(dispatcher);
        g_thread.detach();
    }
}

StoredEvent store(const snd_seq_event_t* ev) {
    StoredEvent se;
    se.ev = *ev;
    if (snd_seq_ev_is_variable(ev) && ev->data.ext.len > 0 && ev->data.ext.ptr) {
        const unsigned char* p = static_cast<const unsigned char*>(ev->data.ext.ptr);
        se.ext.assign(p, p + ev->data.ext.len);
        se.ev.data.ext.ptr = nullptr;
    }
    return se;
}

// Route one event the host handed over: now, or at its time on its queue.
void submit(Client* c, const snd_seq_event_t* ev) {
    StoredEvent se = store(ev);
    se.ev.source.client = c->id;
    const double t = now_s();
    const bool direct = (ev->queue == SND_SEQ_QUEUE_DIRECT);
    auto qit = g_queues.find(ev->queue);
    if (direct || qit == g_queues.end()) {
        deliver(se, t);
        return;
    }
    Scheduled s;
    s.queue = ev->queue;
    s.real = (ev->flags & SND_SEQ_TIME_STAMP_MASK) == SND_SEQ_TIME_STAMP_REAL;
    if (s.real)
        s.due = ev->time.time.tv_sec + ev->time.time.tv_nsec * 1e-9;
    else
        s.due = ev->time.tick;
    if ((ev->flags & SND_SEQ_TIME_MODE_MASK) == SND_SEQ_TIME_MODE_REL)
        s.due += s.real ? queue_real(qit->second, t) : queue_tick(qit->second, t);
    s.seq = ++g_sched_seq;
    s.from_client = c->id;
    s.e = std::move(se);
    g_sched.push_back(std::move(s));
}

void fill_port_info(const Client& c, const Port& p, snd_seq_port_info_t* info) {
    snd_seq_port_info_set_client(info, c.id);
    snd_seq_port_info_set_port(info, p.id);
    snd_seq_port_info_set_name(info, p.name.c_str());
    snd_seq_port_info_set_capability(info, p.caps);
    snd_seq_port_info_set_type(info, p.type);
    snd_seq_port_info_set_timestamping(info, p.timestamping);
    snd_seq_port_info_set_timestamp_real(info, p.ts_real);
    snd_seq_port_info_set_timestamp_queue(info, p.ts_queue);
}

void fill_client_info(const Client& c, snd_seq_client_info_t* info) {
    snd_seq_client_info_set_client(info, c.id);
    snd_seq_client_info_set_name(info, c.name.c_str());
}

} // namespace

#define API extern "C" __attribute__((visibility("default")))

API int snd_seq_open(snd_seq_t** handle, const char* name, int streams, int mode) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    ensure_fixed_clients();
    auto c = std::make_unique<Client>();
    c->id = g_next_client++;
    c->name = "Client-" + std::to_string(c->id);
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        c->pipe_r = fds[0];
        c->pipe_w = fds[1];
    }
    *handle = reinterpret_cast<snd_seq_t*>(c.get());
    logf("# open name=%s streams=%d mode=%d -> client %d\n", name ? name : "(null)", streams, mode,
         c->id);
    g_clients[c->id] = std::move(c);
    start_thread();
    return 0;
}

API int snd_seq_close(snd_seq_t* h) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    Client* c = C(h);
    const int id = c->id;
    g_subs.erase(
        std::remove_if(g_subs.begin(), g_subs.end(),
                       [id](const Sub& s) { return s.sender.client == id || s.dest.client == id; }),
        g_subs.end());
    g_sched.erase(std::remove_if(g_sched.begin(), g_sched.end(),
                                 [id](const Scheduled& s) { return s.from_client == id; }),
                  g_sched.end());
    if (c->pipe_r >= 0)
        close(c->pipe_r);
    if (c->pipe_w >= 0)
        close(c->pipe_w);
    logf("# close client %d\n", id);
    g_clients.erase(id);
    return 0;
}

API int snd_seq_set_client_name(snd_seq_t* h, const char* name) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    C(h)->name = name ? name : "";
    logf("# client %d name=%s\n", C(h)->id, C(h)->name.c_str());
    return 0;
}

API int snd_seq_client_id(snd_seq_t* h) {
    return C(h)->id;
}

API int snd_seq_poll_descriptors_count(snd_seq_t*, short) {
    return 1;
}

API int snd_seq_poll_descriptors(snd_seq_t* h, struct pollfd* pfds, unsigned int space,
                                 short events) {
    if (space < 1)
        return 0;
    pfds[0].fd = C(h)->pipe_r;
    pfds[0].events = (events & POLLIN) ? POLLIN : 0;
    if (events & POLLOUT)
        pfds[0].events |= 0; // output never blocks here
    pfds[0].revents = 0;
    return 1;
}

API int snd_seq_create_simple_port(snd_seq_t* h, const char* name, unsigned int caps,
                                   unsigned int type) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    Client* c = C(h);
    Port p;
    p.id = c->next_port++;
    p.name = name ? name : "";
    p.caps = caps;
    p.type = type;
    c->ports[p.id] = p;
    logf("# client %d port %d '%s' caps=0x%x\n", c->id, p.id, p.name.c_str(), caps);
    announce(SND_SEQ_EVENT_PORT_START, c->id, p.id);
    return p.id;
}

API int snd_seq_delete_simple_port(snd_seq_t* h, int port) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    Client* c = C(h);
    c->ports.erase(port);
    const int id = c->id;
    g_subs.erase(std::remove_if(g_subs.begin(), g_subs.end(),
                                [id, port](const Sub& s) {
                                    return (s.sender.client == id && s.sender.port == port) ||
                                           (s.dest.client == id && s.dest.port == port);
                                }),
                 g_subs.end());
    announce(SND_SEQ_EVENT_PORT_EXIT, id, port);
    return 0;
}

API int snd_seq_get_port_info(snd_seq_t* h, int port, snd_seq_port_info_t* info) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    Client* c = C(h);
    auto it = c->ports.find(port);
    if (it == c->ports.end())
        return -ENOENT;
    fill_port_info(*c, it->second, info);
    return 0;
}

API int snd_seq_set_port_info(snd_seq_t* h, int port, snd_seq_port_info_t* info) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    Client* c = C(h);
    auto it = c->ports.find(port);
    if (it == c->ports.end())
        return -ENOENT;
    Port& p = it->second;
    p.timestamping = snd_seq_port_info_get_timestamping(info);
    p.ts_real = snd_seq_port_info_get_timestamp_real(info);
    p.ts_queue = snd_seq_port_info_get_timestamp_queue(info);
    return 0;
}

API int snd_seq_get_any_client_info(snd_seq_t*, int client, snd_seq_client_info_t* info) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    auto it = g_clients.find(client);
    if (it == g_clients.end())
        return -ENOENT;
    fill_client_info(*it->second, info);
    return 0;
}

API int snd_seq_get_any_port_info(snd_seq_t*, int client, int port, snd_seq_port_info_t* info) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    auto it = g_clients.find(client);
    if (it == g_clients.end())
        return -ENOENT;
    auto pit = it->second->ports.find(port);
    if (pit == it->second->ports.end())
        return -ENOENT;
    fill_port_info(*it->second, pit->second, info);
    return 0;
}

API int snd_seq_query_next_client(snd_seq_t*, snd_seq_client_info_t* info) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    ensure_fixed_clients();
    const int after = snd_seq_client_info_get_client(info);
    if (getenv("FAKESEQ_DEBUG"))
        logf("# query_next_client after %d\n", after);
    auto it = g_clients.upper_bound(after);
    if (it == g_clients.end())
        return -ENOENT;
    fill_client_info(*it->second, info);
    return 0;
}

API int snd_seq_query_next_port(snd_seq_t*, snd_seq_port_info_t* info) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    const int client = snd_seq_port_info_get_client(info);
    int after = snd_seq_port_info_get_port(info);
    if (after >= 255)
        after = -1; // the address field is 8 bits: -1 reads back as 255
    auto it = g_clients.find(client);
    if (it == g_clients.end())
        return -ENOENT;
    auto pit = it->second->ports.upper_bound(after);
    if (pit == it->second->ports.end())
        return -ENOENT;
    fill_port_info(*it->second, pit->second, info);
    return 0;
}

API int snd_seq_subscribe_port(snd_seq_t*, snd_seq_port_subscribe_t* sub) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    Sub s{*snd_seq_port_subscribe_get_sender(sub), *snd_seq_port_subscribe_get_dest(sub)};
    for (const Sub& o : g_subs)
        if (o.sender.client == s.sender.client && o.sender.port == s.sender.port &&
            o.dest.client == s.dest.client && o.dest.port == s.dest.port)
            return -EBUSY;
    auto sc = g_clients.find(s.sender.client);
    auto dc = g_clients.find(s.dest.client);
    if (sc == g_clients.end() || dc == g_clients.end() || !sc->second->ports.count(s.sender.port) ||
        !dc->second->ports.count(s.dest.port))
        return -ENOENT;
    g_subs.push_back(s);
    logf("# subscribe %d:%d -> %d:%d\n", s.sender.client, s.sender.port, s.dest.client,
         s.dest.port);
    if (s.sender.client != 0)
        announce(SND_SEQ_EVENT_PORT_SUBSCRIBED, s.dest.client, s.dest.port);
    return 0;
}

API int snd_seq_unsubscribe_port(snd_seq_t*, snd_seq_port_subscribe_t* sub) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    const snd_seq_addr_t a = *snd_seq_port_subscribe_get_sender(sub);
    const snd_seq_addr_t b = *snd_seq_port_subscribe_get_dest(sub);
    const size_t n = g_subs.size();
    g_subs.erase(std::remove_if(g_subs.begin(), g_subs.end(),
                                [&](const Sub& s) {
                                    return s.sender.client == a.client && s.sender.port == a.port &&
                                           s.dest.client == b.client && s.dest.port == b.port;
                                }),
                 g_subs.end());
    logf("# unsubscribe %d:%d -> %d:%d\n", a.client, a.port, b.client, b.port);
    if (g_subs.size() < n) {
        announce(SND_SEQ_EVENT_PORT_UNSUBSCRIBED, b.client, b.port);
        return 0;
    }
    return -ENOENT;
}

API int snd_seq_query_port_subscribers(snd_seq_t*, snd_seq_query_subscribe_t* q) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    if (snd_seq_query_subscribe_sizeof() < sizeof(QuerySubsMirror))
        return -EINVAL;
    auto* m = reinterpret_cast<QuerySubsMirror*>(q);
    const bool read = (m->type == SND_SEQ_QUERY_SUBS_READ);
    std::vector<snd_seq_addr_t> found;
    for (const Sub& s : g_subs) {
        const snd_seq_addr_t& root = read ? s.sender : s.dest;
        if (root.client == m->root.client && root.port == m->root.port)
            found.push_back(read ? s.dest : s.sender);
    }
    m->num_subs = int(found.size());
    if (m->index < 0 || m->index >= int(found.size()))
        return -ENOENT;
    m->addr = found[m->index];
    m->queue = 0;
    m->flags = 0;
    return 0;
}

API int snd_seq_alloc_queue(snd_seq_t* h) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    Queue q;
    q.id = g_next_queue++;
    q.owner = C(h)->id;
    g_queues[q.id] = q;
    logf("# alloc queue %d by client %d\n", q.id, q.owner);
    return q.id;
}

API int snd_seq_free_queue(snd_seq_t*, int q) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    g_queues.erase(q);
    g_sched.erase(std::remove_if(g_sched.begin(), g_sched.end(),
                                 [q](const Scheduled& s) { return s.queue == q; }),
                  g_sched.end());
    return 0;
}

API int snd_seq_set_queue_timer(snd_seq_t*, int, snd_seq_queue_timer_t*) {
    return 0;
}

API int snd_seq_get_queue_tempo(snd_seq_t*, int q, snd_seq_queue_tempo_t* tempo) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    auto it = g_queues.find(q);
    if (it == g_queues.end())
        return -EINVAL;
    snd_seq_queue_tempo_set_tempo(tempo, it->second.tempo);
    snd_seq_queue_tempo_set_ppq(tempo, it->second.ppq);
    snd_seq_queue_tempo_set_skew(tempo, it->second.skew);
    snd_seq_queue_tempo_set_skew_base(tempo, it->second.skew_base);
    return 0;
}

API int snd_seq_set_queue_tempo(snd_seq_t*, int q, snd_seq_queue_tempo_t* tempo) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    auto it = g_queues.find(q);
    if (it == g_queues.end())
        return -EINVAL;
    Queue& Q = it->second;
    const double t = now_s();
    rebase(Q, t);
    const unsigned int old_tempo = Q.tempo;
    const int old_ppq = Q.ppq;
    Q.tempo = snd_seq_queue_tempo_get_tempo(tempo);
    Q.ppq = snd_seq_queue_tempo_get_ppq(tempo);
    Q.skew = snd_seq_queue_tempo_get_skew(tempo);
    unsigned int base = snd_seq_queue_tempo_get_skew_base(tempo);
    Q.skew_base = base ? base : 0x10000;
    if (Q.skew == 0)
        Q.skew = Q.skew_base;
    if (old_tempo != Q.tempo || old_ppq != Q.ppq)
        logf("QUEUE\t%.6f\ttempo q=%d tempo=%u ppq=%d\n", t - g_t_start, q, Q.tempo, Q.ppq);
    return 0;
}

API int snd_seq_get_queue_status(snd_seq_t*, int q, snd_seq_queue_status_t* status) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    auto it = g_queues.find(q);
    if (it == g_queues.end())
        return -EINVAL;
    auto* m = reinterpret_cast<QueueStatusMirror*>(status);
    const double t = now_s();
    if (snd_seq_queue_status_sizeof() < sizeof(QueueStatusMirror))
        return -EINVAL;
    m->queue = q;
    m->events = 0;
    m->tick = (unsigned int)queue_tick(it->second, t);
    const double r = queue_real(it->second, t);
    m->time.tv_sec = (unsigned int)r;
    m->time.tv_nsec = (unsigned int)((r - (unsigned int)r) * 1e9);
    m->running = it->second.running;
    m->flags = 0;
    return 0;
}

API int snd_seq_control_queue(snd_seq_t* h, int q, int type, int value, snd_seq_event_t* ev) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    snd_seq_event_t e;
    snd_seq_ev_clear(&e);
    e.type = type;
    e.data.queue.queue = q;
    e.data.queue.param.value = value;
    (void)ev;
    (void)h;
    apply_queue_control(e, now_s());
    return 0;
}

API int snd_seq_event_output(snd_seq_t* h, snd_seq_event_t* ev) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    Client* c = C(h);
    c->output.push_back(store(ev));
    return int(c->output.size());
}

API int snd_seq_event_output_direct(snd_seq_t* h, snd_seq_event_t* ev) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    submit(C(h), ev);
    return int(sizeof(snd_seq_event_t));
}

API int snd_seq_drain_output(snd_seq_t* h) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    Client* c = C(h);
    std::vector<StoredEvent> out;
    out.swap(c->output);
    for (StoredEvent& se : out) {
        if (!se.ext.empty())
            se.ev.data.ext.ptr = se.ext.data();
        submit(c, &se.ev);
    }
    return 0;
}

API int snd_seq_drop_output(snd_seq_t* h) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    Client* c = C(h);
    c->output.clear();
    const int id = c->id;
    g_sched.erase(std::remove_if(g_sched.begin(), g_sched.end(),
                                 [id](const Scheduled& s) { return s.from_client == id; }),
                  g_sched.end());
    return 0;
}

API int snd_seq_drop_input(snd_seq_t* h) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    Client* c = C(h);
    c->input.clear();
    char buf[256];
    while (c->pipe_r >= 0 && read(c->pipe_r, buf, sizeof buf) > 0) {
    }
    return 0;
}

API int snd_seq_event_input(snd_seq_t* h, snd_seq_event_t** ev) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    Client* c = C(h);
    if (c->input.empty()) {
        *ev = nullptr;
        return -EAGAIN;
    }
    char x;
    (void)!read(c->pipe_r, &x, 1);
    if (getenv("FAKESEQ_DEBUG"))
        logf("# input client %d type %d\n", c->id, c->input.front().ev.type);
    c->last_input = std::move(c->input.front());
    c->input.pop_front();
    if (!c->last_input.ext.empty())
        c->last_input.ev.data.ext.ptr = c->last_input.ext.data();
    *ev = &c->last_input.ev;
    return int(c->input.size() * sizeof(snd_seq_event_t));
}

API int snd_seq_event_input_pending(snd_seq_t* h, int) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    return int(C(h)->input.size());
}

API int snd_seq_remove_events(snd_seq_t* h, snd_seq_remove_events_t* rm) {
    std::lock_guard<std::recursive_mutex> lk(g_mx);
    const unsigned int cond = snd_seq_remove_events_get_condition(rm);
    const int id = C(h)->id;
    if (cond & SND_SEQ_REMOVE_INPUT)
        C(h)->input.clear();
    if (!(cond & SND_SEQ_REMOVE_OUTPUT))
        return 0;
    const int q = snd_seq_remove_events_get_queue(rm);
    const snd_seq_timestamp_t* ts = snd_seq_remove_events_get_time(rm);
    const int ch = snd_seq_remove_events_get_channel(rm);
    const int tag = snd_seq_remove_events_get_tag(rm);
    g_sched.erase(std::remove_if(
                      g_sched.begin(), g_sched.end(),
                      [&](const Scheduled& s) {
                          if (s.from_client != id)
                              return false;
                          if (q >= 0 && s.queue != q)
                              return false;
                          const snd_seq_event_t& e = s.e.ev;
                          if ((cond & SND_SEQ_REMOVE_TIME_AFTER) &&
                              (cond & SND_SEQ_REMOVE_TIME_TICK) && !s.real &&
                              s.due < double(ts->tick))
                              return false;
                          if ((cond & SND_SEQ_REMOVE_DEST_CHANNEL) && e.data.note.channel != ch)
                              return false;
                          if ((cond & SND_SEQ_REMOVE_TAG_MATCH) && e.tag != tag)
                              return false;
                          if ((cond & SND_SEQ_REMOVE_IGNORE_OFF) && e.type == SND_SEQ_EVENT_NOTEOFF)
                              return false;
                          return true;
                      }),
                  g_sched.end());
    return 0;
}
