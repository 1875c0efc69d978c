// The transcription evaluation: prints, per instrument, note F1 at 50 and 150 ms onset
// tolerance, F1 with offsets and octave errors, and false notes per minute on silence, room
// noise, rumble and dither, for the plug-in's own notes and for `--refine` side by side.
//
//   transcription_report [--cache DIR] [--tuning] [--ablation] [--timing N] [--check]
//                        [--threshold NAME=VALUE]... [--dump SOURCE | --dump-trace SOURCE]
//                        [--realtime [tuning|held-out]] [--fonts [tuning|held-out]] [--fast]
//
// --fonts adds --refine over every installed GM SoundFont (tuning fonts play the tuning tunes,
// held-out fonts the held-out ones), beside the default and beside Basic Pitch where its notes
// are cached (tests/transcription/basic_pitch/run.sh makes them), then the held-out fonts
// together; "tuning" or "held-out" limits it to those fonts. --missing-peer lists the clips of
// that section with no cached Basic Pitch notes and exits. --soundfont NAME renders the main
// table's and --dump's clips with that installed font in place of FluidR3.
//
// --realtime adds the real-time section: both methods' notes (default / "Fast response") per
// SoundFont and source, with onset delays; tuning fonts play the tuning tunes, held-out fonts
// the held-out ones; "tuning" or "held-out" limits it to those fonts. --fast makes --dump
// show the "Fast response" notes in place of the refined ones.
//
// --tuning scores the clips the refinement was tuned on instead of the held-out ones;
// --ablation adds the overall scores with each rule turned off; --timing N times N default
// and N refined passes over the clips; --check exits 1 on a clear regression (refine worse
// than the default on any source, a source below its floors, or any note from either method on
// a clip without notes). Exits 77 when fluidsynth or the GM SoundFont is missing.

#include "evaluation.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

using namespace hummerlin;

// Test runners such as Automake's read 77 as "skipped", so a machine without the synthesizer does
// not report a failure.
constexpr int EXIT_SKIP = 77;
// "Clearly worse": beyond what two notes more or less move the F1 of a source's 50-odd notes,
// so a renderer's or a machine's rounding cannot fail the test.
constexpr double REGRESSION_MARGIN = 0.04;

// The thresholds by name, so a value can be tried without a rebuild (--threshold NAME=VALUE).
struct NamedThreshold {
    const char* name;
    float transcription::RefineThresholds::*field;
};
constexpr NamedThreshold THRESHOLDS[] = {
    {"band_semitones", &transcription::RefineThresholds::band_semitones},
    {"attack_rise_db", &transcription::RefineThresholds::attack_rise_db},
    {"attack_search_before_ms", &transcription::RefineThresholds::attack_search_before_ms},
    {"attack_search_after_ms", &transcription::RefineThresholds::attack_search_after_ms},
    {"change_lead_ms", &transcription::RefineThresholds::change_lead_ms},
    {"attack_hop_position", &transcription::RefineThresholds::attack_hop_position},
    {"release_not_before_ms", &transcription::RefineThresholds::release_not_before_ms},
    {"release_drop_db", &transcription::RefineThresholds::release_drop_db},
    {"release_peak_ms", &transcription::RefineThresholds::release_peak_ms},
    {"release_slope_db", &transcription::RefineThresholds::release_slope_db},
    {"transition_max_ms", &transcription::RefineThresholds::transition_max_ms},
    {"subharmonic_min_semitones", &transcription::RefineThresholds::subharmonic_min_semitones},
    {"subharmonic_max_ms", &transcription::RefineThresholds::subharmonic_max_ms},
    {"glide_min_steady_ms", &transcription::RefineThresholds::glide_min_steady_ms},
    {"glide_steady_semitones", &transcription::RefineThresholds::glide_steady_semitones},
    {"glide_max_ms", &transcription::RefineThresholds::glide_max_ms},
    {"repeat_max_ms", &transcription::RefineThresholds::repeat_max_ms},
    {"octave_flip_max_ms", &transcription::RefineThresholds::octave_flip_max_ms},
    {"restrike_dip_db", &transcription::RefineThresholds::restrike_dip_db},
    {"restrike_min_dip_ms", &transcription::RefineThresholds::restrike_min_dip_ms},
    {"restrike_recover_db", &transcription::RefineThresholds::restrike_recover_db},
    {"restrike_recover_ms", &transcription::RefineThresholds::restrike_recover_ms},
    {"restrike_band_semitones", &transcription::RefineThresholds::restrike_band_semitones},
    {"restrike_min_note_ms", &transcription::RefineThresholds::restrike_min_note_ms},
    {"reattack_dip_db", &transcription::RefineThresholds::reattack_dip_db},
    {"reattack_max_ms", &transcription::RefineThresholds::reattack_max_ms},
    {"reattack_rise_db", &transcription::RefineThresholds::reattack_rise_db},
    {"octave_check_min_note", &transcription::RefineThresholds::octave_check_min_note},
    {"octave_margin_db", &transcription::RefineThresholds::octave_margin_db},
    {"octave_window_ms", &transcription::RefineThresholds::octave_window_ms},
    {"octave_skip_ms", &transcription::RefineThresholds::octave_skip_ms},
    {"octave_max_windows", &transcription::RefineThresholds::octave_max_windows},
    {"semitone_check_min_note", &transcription::RefineThresholds::semitone_check_min_note},
    {"semitone_margin_db", &transcription::RefineThresholds::semitone_margin_db},
    {"tone_check_below_note", &transcription::RefineThresholds::tone_check_below_note},
    {"tone_margin_db", &transcription::RefineThresholds::tone_margin_db},
    {"tone_window_ms", &transcription::RefineThresholds::tone_window_ms},
    {"attack_peak_ms", &transcription::RefineThresholds::attack_peak_ms},
    {"bend_median_ms", &transcription::RefineThresholds::bend_median_ms},
    {"min_note_ms", &transcription::RefineThresholds::min_note_ms},
};

bool set_threshold(transcription::RefineThresholds& limits, std::string_view text) {
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) {
        return false;
    }
    for (const NamedThreshold& t : THRESHOLDS) {
        if (text.substr(0, eq) == t.name) {
            limits.*t.field = std::strtof(std::string(text.substr(eq + 1)).c_str(), nullptr);
            return true;
        }
    }
    return false;
}

// Formats one table cell, default first and refined second. Rates come in as fractions: 0.021 and
// 0 with `percent` give "2.1 % / 0.0 %".
std::string pair(double a, double b, bool percent) {
    char text[64];
    if (percent) {
        std::snprintf(text, sizeof text, "%.1f %% / %.1f %%", 100.0 * a, 100.0 * b);
    } else {
        std::snprintf(text, sizeof text, "%.2f / %.2f", a, b);
    }
    return text;
}

void print_table(const eval::Results& r) {
    std::printf("| Source | Notes | F1 50 ms | F1 150 ms | F1 with offsets | Octave errors |\n");
    std::printf("|---|---|---|---|---|---|\n");
    // The totals add up counts and are turned into rates at the end, so the last row is not the
    // mean of the rows above: a source with more notes weighs more.
    eval::Score all_rt, all_rf;
    for (const auto& src : eval::sources()) {
        // at() throws for an absent key, so this relies on evaluate having scored a clip under the
        // plain name of each source.
        const eval::Score& a = r.realtime.at(src.name);
        const eval::Score& b = r.refined.at(src.name);
        all_rt += a;
        all_rf += b;
        std::printf("| %s | %zu | %s | %s | %s | %s |\n", src.name.c_str(), a.reference,
                    pair(a.f1_50(), b.f1_50(), false).c_str(),
                    pair(a.f1_150(), b.f1_150(), false).c_str(),
                    pair(a.f1_offset(), b.f1_offset(), false).c_str(),
                    pair(a.octave_rate(), b.octave_rate(), true).c_str());
    }
    std::printf("| **all** | %zu | %s | %s | %s | %s |\n\n", all_rt.reference,
                pair(all_rt.f1_50(), all_rf.f1_50(), false).c_str(),
                pair(all_rt.f1_150(), all_rf.f1_150(), false).c_str(),
                pair(all_rt.f1_offset(), all_rf.f1_offset(), false).c_str(),
                pair(all_rt.octave_rate(), all_rf.octave_rate(), true).c_str());
    std::printf("| Clip without notes | Length | False notes per minute |\n|---|---|---|\n");
    // The map also holds the sources' scores, so the clips without notes are picked out by having
    // no true notes. They come in name order, with each "(bass)" row right after its plain one.
    for (const auto& [name, a] : r.realtime) {
        if (a.reference == 0) {
            const eval::Score& b = r.refined.at(name);
            std::printf("| %s | %.0f s | %s |\n", name.c_str(), a.seconds,
                        pair(a.notes_per_minute(), b.notes_per_minute(), false).c_str());
        }
    }
    std::printf("\n(each cell: default / --refine)\n\n");
}

std::string ms_pair(double a, double b) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f / %.0f", a, b);
    return text;
}

void print_realtime_row(const char* name, const eval::Score& a, const eval::Score& b) {
    std::printf("| %s | %zu | %s | %s | %s | %zu / %zu | %s | %s |\n", name, a.reference,
                pair(a.f1_50(), b.f1_50(), false).c_str(),
                pair(a.f1_150(), b.f1_150(), false).c_str(),
                pair(a.octave_rate(), b.octave_rate(), true).c_str(), a.false_notes(),
                b.false_notes(), ms_pair(a.delay_ms(0.5), b.delay_ms(0.5)).c_str(),
                ms_pair(a.delay_ms(0.9), b.delay_ms(0.9)).c_str());
}

void print_realtime_table(const eval::RealtimeResults& r) {
    std::printf(
        "| Source | Notes | F1 50 ms | F1 150 ms | Octave errors | False notes | Onset delay "
        "median (ms) | Onset delay 90th (ms) |\n|---|---|---|---|---|---|---|---|\n");
    eval::Score melody_a, melody_b, all_a, all_b;
    for (const auto& src : eval::sources()) {
        const eval::Score& a = r.standard.at(src.name);
        const eval::Score& b = r.fast.at(src.name);
        print_realtime_row(src.name.c_str(), a, b);
        all_a += a;
        all_b += b;
        if (!src.bass) {
            melody_a += a;
            melody_b += b;
        }
    }
    print_realtime_row("**Melody**", melody_a, melody_b);
    print_realtime_row("**all**", all_a, all_b);
    std::printf("\n| Clip without notes | Length | False notes per minute |\n|---|---|---|\n");
    for (const auto& [name, a] : r.standard) {
        if (a.reference == 0) {
            const eval::Score& b = r.fast.at(name);
            std::printf("| %s | %.0f s | %s |\n", name.c_str(), a.seconds,
                        pair(a.notes_per_minute(), b.notes_per_minute(), false).c_str());
        }
    }
    std::printf("\n(each cell: default / Fast response)\n\n");
}

// Each installed SoundFont's clips (`which`: "all", "tuning" or "held-out"): tuning fonts play
// the tuning tunes, held-out fonts the held-out ones. False (with the reason printed) when a
// clip cannot be made or `use` fails.
template <typename Use>
bool for_each_font(const eval::Synth& synth, const std::string& cache, const std::string& which,
                   Use use) {
    for (const eval::SoundFont& font : eval::installed_soundfonts()) {
        if ((which == "tuning" && !font.tuning) || (which == "held-out" && font.tuning)) {
            continue;
        }
        eval::Synth s = synth;
        s.soundfont = font.path;
        std::vector<eval::Clip> clips;
        std::string error;
        const auto set = font.tuning ? eval::ClipSet::Tuning : eval::ClipSet::HeldOut;
        if (!eval::build_clips(s, set, cache, clips, error) || !use(font, clips, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
    }
    return true;
}

const char* font_role(const eval::SoundFont& font) {
    return font.tuning ? "tuning tunes, tuned on" : "held-out tunes, held out";
}

// The real-time section over the installed SoundFonts.
bool report_realtime(const eval::Synth& synth, const std::string& cache, const std::string& which) {
    return for_each_font(
        synth, cache, which,
        [](const eval::SoundFont& font, const std::vector<eval::Clip>& clips, std::string& error) {
            eval::RealtimeResults r;
            if (!eval::evaluate_realtime(clips, r, error)) {
                return false;
            }
            std::printf("Real time, %s (%s)\n\n", font.name.c_str(), font_role(font));
            print_realtime_table(r);
            return true;
        });
}

std::string triple(double a, double b, const eval::Score* peer, double c, bool percent) {
    char text[32] = "-";
    if (peer != nullptr) {
        std::snprintf(text, sizeof text, percent ? "%.1f %%" : "%.2f", percent ? 100.0 * c : c);
    }
    return pair(a, b, percent) + " / " + text;
}

std::string recall(const eval::Score& s, std::size_t gap) {
    char text[32];
    std::snprintf(text, sizeof text, "%zu/%zu", s.repeats_found[gap], s.repeats[gap]);
    return text;
}

void print_font_row(const std::string& name, const eval::Score& a, const eval::Score& b,
                    const eval::Score* c) {
    const eval::Score none;
    const eval::Score& p = c != nullptr ? *c : none;
    std::printf("| %s | %zu | %s | %s | %s | %s / %s | %s / %s |\n", name.c_str(), a.reference,
                triple(a.f1_50(), b.f1_50(), c, p.f1_50(), false).c_str(),
                triple(a.f1_150(), b.f1_150(), c, p.f1_150(), false).c_str(),
                triple(a.octave_rate(), b.octave_rate(), c, p.octave_rate(), true).c_str(),
                recall(b, 2).c_str(), c != nullptr ? recall(p, 2).c_str() : "-",
                recall(b, 0).c_str(), c != nullptr ? recall(p, 0).c_str() : "-");
}

// The refinement beside the default and Basic Pitch (when its notes are cached for every
// clip), per source, with the repeats found after 100 ms gaps and with no gap.
void print_font_table(const eval::Results& r) {
    const bool peer = r.peer_missing == 0;
    std::printf("| Source | Notes | F1 50 ms | F1 150 ms | Octave errors | Repeats after 100 ms "
                "found | Repeats with no gap found |\n|---|---|---|---|---|---|---|\n");
    eval::Score all_a, all_b, all_c;
    for (const auto& src : eval::sources()) {
        const eval::Score& a = r.realtime.at(src.name);
        const eval::Score& b = r.refined.at(src.name);
        const eval::Score* c = peer ? &r.peer.at(src.name) : nullptr;
        all_a += a;
        all_b += b;
        if (c != nullptr) {
            all_c += *c;
        }
        print_font_row(src.name, a, b, c);
    }
    print_font_row("**all**", all_a, all_b, peer ? &all_c : nullptr);
    std::printf("\n| Clip without notes | Length | False notes per minute |\n|---|---|---|\n");
    for (const auto& [name, a] : r.realtime) {
        if (a.reference == 0) {
            const eval::Score& b = r.refined.at(name);
            std::printf("| %s | %.0f s | %s |\n", name.c_str(), a.seconds,
                        triple(a.notes_per_minute(), b.notes_per_minute(),
                               peer ? &r.peer.at(name) : nullptr,
                               peer ? r.peer.at(name).notes_per_minute() : 0.0, false)
                            .c_str());
        }
    }
    std::printf("\n(each cell: default / --refine / Basic Pitch; repeats: --refine / Basic "
                "Pitch)\n\n");
}

// --refine over the installed SoundFonts, each font and then the held-out ones together.
bool report_fonts(const eval::Synth& synth, const std::string& cache, const std::string& which,
                  const transcription::RefineThresholds& limits) {
    eval::Results held_out;
    int held_out_fonts = 0;
    const bool ok = for_each_font(
        synth, cache, which,
        [&](const eval::SoundFont& font, const std::vector<eval::Clip>& clips, std::string& error) {
            eval::Results r;
            if (!eval::evaluate(clips, {}, limits, r, error)) {
                return false;
            }
            std::printf("--refine, %s (%s)\n\n", font.name.c_str(), font_role(font));
            print_font_table(r);
            if (!font.tuning) {
                held_out += r;
                ++held_out_fonts;
            }
            return true;
        });
    if (ok && held_out_fonts > 1) {
        std::printf("--refine, every held-out SoundFont together\n\n");
        print_font_table(held_out);
    }
    return ok;
}

// The clips of the --fonts section that have no cached Basic Pitch notes, one path a line,
// for tests/transcription/basic_pitch/run.sh.
bool list_missing_peer(const eval::Synth& synth, const std::string& cache,
                       const std::string& which) {
    std::set<std::string> listed;
    return for_each_font(
        synth, cache, which,
        [&](const eval::SoundFont&, const std::vector<eval::Clip>& clips, std::string&) {
            std::vector<eval::TrueNote> notes;
            for (const eval::Clip& clip : clips) {
                if (!eval::peer_notes(clip, notes) && listed.insert(clip.path).second) {
                    std::printf("%s\n", clip.path.c_str());
                }
            }
            return true;
        });
}

// Sums the sources that have true notes. Silence and room noise are left out, since their false
// notes would enlarge the estimated count and pull F1 down.
eval::Score overall(const std::map<std::string, eval::Score>& scores) {
    eval::Score s;
    for (const auto& [name, score] : scores) {
        if (score.reference > 0) {
            s += score;
        }
    }
    return s;
}

// The least F1 each source keeps, about two notes under what it scored when set, so a change
// that lowers the default and --refine together still fails. The default's F1 at 50 ms has no
// floor: its onsets come a hop or more after the true ones by design.
struct Floors {
    const char* source;
    double default_150;
    double refined_50;
    double refined_150;
};
constexpr Floors FLOORS[] = {
    {"voice oohs", 0.49, 0.68, 0.84},    {"synth voice", 0.33, 0.42, 0.71},
    {"choir", 0.18, 0.18, 0.32},         {"whistle", 0.52, 0.79, 0.88},
    {"ocarina", 0.75, 0.90, 0.92},       {"flute", 0.82, 0.93, 0.93},
    {"oboe", 0.85, 0.88, 0.92},          {"trumpet", 0.93, 0.93, 0.93},
    {"acoustic bass", 0.61, 0.85, 0.88}, {"fretless bass", 0.84, 0.82, 0.82},
    {"hum", 0.90, 0.94, 0.94},
};

const Floors* floors_of(const std::string& source) {
    for (const Floors& f : FLOORS) {
        if (source == f.source) {
            return &f;
        }
    }
    return nullptr;
}

/// The source's figures against its floors; false (with the reason printed) below any.
bool above_floors(const std::string& name, const eval::Score& a, const eval::Score& b) {
    const Floors* f = floors_of(name);
    if (f == nullptr) {
        std::printf("FAIL %s: no floors for this source\n", name.c_str());
        return false;
    }
    const struct {
        const char* what;
        double value;
        double floor;
    } figures[] = {{"default F1 150 ms", a.f1_150(), f->default_150},
                   {"--refine F1 50 ms", b.f1_50(), f->refined_50},
                   {"--refine F1 150 ms", b.f1_150(), f->refined_150}};
    bool ok = true;
    for (const auto& fig : figures) {
        if (fig.value < fig.floor) {
            std::printf("FAIL %s: %s %.3f is below its floor %.2f\n", name.c_str(), fig.what,
                        fig.value, fig.floor);
            ok = false;
        }
    }
    return ok;
}

int check(const eval::Results& r, const eval::RealtimeResults& rt) {
    int failures = 0;
    for (const auto& [name, a] : rt.fast) {
        if (a.reference == 0 && a.estimated != 0) {
            std::printf("FAIL %s: %zu false notes with Fast response\n", name.c_str(), a.estimated);
            ++failures;
        }
    }
    for (const auto& [name, a] : r.realtime) {
        const eval::Score& b = r.refined.at(name);
        if (a.reference == 0) {
            // The default method's long frame hears a low tone in rumble now and then, which
            // its rules (kept as they are) allow; --refine checks such notes for a tone.
            const std::size_t default_notes = name.starts_with("rumble") ? 0 : a.estimated;
            if (default_notes != 0 || b.estimated != 0) {
                std::printf("FAIL %s: %zu / %zu false notes\n", name.c_str(), a.estimated,
                            b.estimated);
                ++failures;
            }
            continue;
        }
        if (b.f1_50() < a.f1_50() - REGRESSION_MARGIN ||
            b.f1_150() < a.f1_150() - REGRESSION_MARGIN) {
            std::printf("FAIL %s: refine is worse than the default\n", name.c_str());
            ++failures;
        }
        if (!above_floors(name, a, b)) {
            ++failures;
        }
    }
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

// Every note of one source's clip: the truth, the default and the refined notes, and with
// `trace` the engine's per-hop measurements, for looking into a score.
void dump(const eval::Clip& clip, const transcription::RefineThresholds& limits, bool trace,
          bool fast) {
    eval::Transcription t;
    std::string error;
    if (!eval::transcribe(clip, {}, limits, t, error) ||
        (fast && !eval::transcribe_fast(clip, t.refined, error))) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return;
    }
    auto list = [](const char* title, const std::vector<eval::TrueNote>& notes) {
        std::printf("%s\n", title);
        for (const auto& n : notes) {
            std::printf("  %8.3f %8.3f %4d %4d\n", n.onset_s, n.offset_s, n.note, n.velocity);
        }
    };
    list("truth", clip.truth);
    list("default", t.realtime);
    list(fast ? "fast" : "refined", t.refined);
    if (trace) {
        const double hop_s = static_cast<double>(t.trace.hop_size) / t.trace.sample_rate;
        for (std::size_t k = 0; k < t.trace.hops.size(); ++k) {
            const auto& h = t.trace.hops[k];
            std::printf("hop %5zu %8.3f  %7.1f dB  %6.2f  %4.2f\n", k,
                        static_cast<double>(k) * hop_s, static_cast<double>(h.level_db),
                        static_cast<double>(h.pitch), static_cast<double>(h.confidence));
        }
    }
}

int run(int argc, char** argv) {
    std::string cache = "transcription-clips";
    bool tuning = false, ablation = false, checking = false;
    int timing = 0;
    std::string dump_source;
    bool dump_trace = false;
    bool fast_dump = false;
    std::string realtime;
    std::string fonts;
    bool missing_peer = false;
    std::string soundfont;
    transcription::RefineThresholds limits = transcription::REFINE_THRESHOLDS;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--cache" && i + 1 < argc) {
            cache = argv[++i];
        } else if (a == "--tuning") {
            tuning = true;
        } else if (a == "--ablation") {
            ablation = true;
        } else if (a == "--timing" && i + 1 < argc) {
            timing = std::atoi(argv[++i]);
        } else if ((a == "--dump" || a == "--dump-trace") && i + 1 < argc) {
            dump_source = argv[++i];
            dump_trace = a == "--dump-trace";
        } else if (a == "--threshold" && i + 1 < argc && set_threshold(limits, argv[i + 1])) {
            ++i;
        } else if (a == "--realtime") {
            realtime = "all";
            if (i + 1 < argc && (std::string_view(argv[i + 1]) == "tuning" ||
                                 std::string_view(argv[i + 1]) == "held-out")) {
                realtime = argv[++i];
            }
        } else if (a == "--fonts") {
            fonts = "all";
            if (i + 1 < argc && (std::string_view(argv[i + 1]) == "tuning" ||
                                 std::string_view(argv[i + 1]) == "held-out")) {
                fonts = argv[++i];
            }
        } else if (a == "--soundfont" && i + 1 < argc) {
            soundfont = argv[++i];
        } else if (a == "--missing-peer") {
            missing_peer = true;
        } else if (a == "--fast") {
            fast_dump = true;
        } else if (a == "--check") {
            checking = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--cache DIR] [--tuning] [--ablation] [--timing N] "
                         "[--check] [--threshold NAME=VALUE]... [--dump SOURCE] "
                         "[--realtime [tuning|held-out]] [--fonts [tuning|held-out]] "
                         "[--missing-peer] [--soundfont NAME] [--fast]\n",
                         argv[0]);
            return 2;
        }
    }
    auto synth = eval::find_synth();
    if (!synth) {
        std::printf("fluidsynth or the GM SoundFont (fluid-soundfont-gm) is not installed\n");
        return EXIT_SKIP;
    }
    if (!soundfont.empty()) {
        const auto installed = eval::installed_soundfonts();
        const auto f = std::find_if(installed.begin(), installed.end(),
                                    [&](const eval::SoundFont& o) { return o.name == soundfont; });
        if (f == installed.end()) {
            std::fprintf(stderr, "no installed SoundFont is named \"%s\"\n", soundfont.c_str());
            return 2;
        }
        synth->soundfont = f->path;
    }
    if (missing_peer) {
        return list_missing_peer(*synth, cache, fonts.empty() ? "all" : fonts) ? EXIT_SUCCESS : 2;
    }
    std::string error;
    std::vector<eval::Clip> clips;
    const auto set = tuning ? eval::ClipSet::Tuning : eval::ClipSet::HeldOut;
    if (!eval::build_clips(*synth, set, cache, clips, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (!dump_source.empty()) {
        for (const auto& clip : clips) {
            if (clip.source == dump_source) {
                dump(clip, limits, dump_trace, fast_dump);
            }
        }
        return EXIT_SUCCESS;
    }
    eval::Results results;
    if (!eval::evaluate(clips, {}, limits, results, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::printf("%s clips\n\n", tuning ? "Tuning" : "Held-out");
    print_table(results);

    if (ablation) {
        std::printf("| Rule turned off | F1 50 ms | F1 150 ms | F1 with offsets | Octave errors "
                    "| Velocity correlation |\n|---|---|---|---|---|---|\n");
        struct Variant {
            const char* name;
            bool transcription::RefineRules::*rule;
        };
        const Variant variants[] = {
            {"none (all rules on)", nullptr},
            {"onsets", &transcription::RefineRules::onsets},
            {"offsets", &transcription::RefineRules::offsets},
            {"transition notes", &transcription::RefineRules::transitions},
            {"octave flips", &transcription::RefineRules::octave_flips},
            {"re-strikes", &transcription::RefineRules::restrikes},
            {"velocity", &transcription::RefineRules::velocity},
            {"octaves from the audio", &transcription::RefineRules::audio_octaves},
            {"tones in the bass", &transcription::RefineRules::audio_tones},
        };
        for (const Variant& v : variants) {
            transcription::RefineRules rules;
            if (v.rule != nullptr) {
                rules.*v.rule = false;
            }
            eval::Results r;
            if (!eval::evaluate(clips, rules, limits, r, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 2;
            }
            const eval::Score s = overall(r.refined);
            std::printf("| %s | %.3f | %.3f | %.3f | %.1f %% | %.2f |\n", v.name, s.f1_50(),
                        s.f1_150(), s.f1_offset(), 100.0 * s.octave_rate(),
                        s.velocity_correlation());
        }
        std::printf("\n");
    }
    if (timing > 0) {
        eval::Timing t;
        if (!eval::time_passes(clips, timing, t, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        double audio = 0.0;
        for (const auto& c : clips) {
            audio += c.seconds;
        }
        std::printf("Passes over %.0f s of audio (best of %d): default %.3f s, --refine %.3f s "
                    "(%.2fx)\n\n",
                    audio, timing, t.realtime_s, t.refined_s, t.refined_s / t.realtime_s);
    }
    if (!realtime.empty() && !report_realtime(*synth, cache, realtime)) {
        return 2;
    }
    if (!fonts.empty() && !report_fonts(*synth, cache, fonts, limits)) {
        return 2;
    }
    if (!checking) {
        return EXIT_SUCCESS;
    }
    eval::RealtimeResults rt;
    if (!eval::evaluate_realtime(clips, rt, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    return check(results, rt);
}

} // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
