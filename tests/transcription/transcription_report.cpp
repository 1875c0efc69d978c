// The transcription evaluation: prints, per instrument, note F1 at 50 and 150 ms onset
// tolerance, F1 with offsets and octave errors, and false notes per minute on silence and
// room noise, for the plug-in's own notes and for `--refine` side by side.
//
//   transcription_report [--cache DIR] [--tuning] [--ablation] [--timing N] [--check]
//
// --tuning scores the clips the refinement was tuned on instead of the held-out ones;
// --ablation adds the overall scores with each rule turned off; --timing N times N default
// and N refined passes over the clips; --check exits 1 on a clear regression (refine worse
// than the default on any source, or any note on silence or noise). Exits 77 when fluidsynth
// or the GM SoundFont is missing.

#include "evaluation.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace hummerlin;

constexpr int EXIT_SKIP = 77;
// "Clearly worse": beyond what one note more or less moves a source's F1.
constexpr double REGRESSION_MARGIN = 0.02;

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
    eval::Score all_rt, all_rf;
    for (const auto& src : eval::sources()) {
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
    for (const auto& [name, a] : r.realtime) {
        if (a.reference == 0) {
            const eval::Score& b = r.refined.at(name);
            std::printf("| %s | %.0f s | %s |\n", name.c_str(), a.seconds,
                        pair(a.notes_per_minute(), b.notes_per_minute(), false).c_str());
        }
    }
    std::printf("\n(each cell: default / --refine)\n\n");
}

eval::Score overall(const std::map<std::string, eval::Score>& scores) {
    eval::Score s;
    for (const auto& [name, score] : scores) {
        if (score.reference > 0) {
            s += score;
        }
    }
    return s;
}

int check(const eval::Results& r) {
    int failures = 0;
    for (const auto& [name, a] : r.realtime) {
        const eval::Score& b = r.refined.at(name);
        if (a.reference == 0) {
            if (a.estimated != 0 || b.estimated != 0) {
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
    }
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

int run(int argc, char** argv) {
    std::string cache = "transcription-clips";
    bool tuning = false, ablation = false, checking = false;
    int timing = 0;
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
        } else if (a == "--check") {
            checking = true;
        } else {
            std::fprintf(stderr, "usage: %s [--cache DIR] [--tuning] [--ablation] [--timing N] "
                                 "[--check]\n",
                         argv[0]);
            return 2;
        }
    }
    const auto synth = eval::find_synth();
    if (!synth) {
        std::printf("fluidsynth or the GM SoundFont (fluid-soundfont-gm) is not installed\n");
        return EXIT_SKIP;
    }
    std::string error;
    std::vector<eval::Clip> clips;
    const auto set = tuning ? eval::ClipSet::Tuning : eval::ClipSet::HeldOut;
    if (!eval::build_clips(*synth, set, cache, clips, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    eval::Results results;
    if (!eval::evaluate(clips, {}, results, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::printf("%s clips\n\n", tuning ? "Tuning" : "Held-out");
    print_table(results);

    if (ablation) {
        std::printf("| Rule turned off | F1 50 ms | F1 150 ms | F1 with offsets | Octave errors |\n"
                    "|---|---|---|---|---|\n");
        struct Variant {
            const char* name;
            bool tools::RefineRules::*rule;
        };
        const Variant variants[] = {
            {"none (all rules on)", nullptr},
            {"onsets", &tools::RefineRules::onsets},
            {"offsets", &tools::RefineRules::offsets},
            {"transition notes", &tools::RefineRules::transitions},
            {"octave flips", &tools::RefineRules::octave_flips},
            {"re-strikes", &tools::RefineRules::restrikes},
        };
        for (const Variant& v : variants) {
            tools::RefineRules rules;
            if (v.rule != nullptr) {
                rules.*v.rule = false;
            }
            eval::Results r;
            if (!eval::evaluate(clips, rules, r, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 2;
            }
            const eval::Score s = overall(r.refined);
            std::printf("| %s | %.3f | %.3f | %.3f | %.1f %% |\n", v.name, s.f1_50(), s.f1_150(),
                        s.f1_offset(), 100.0 * s.octave_rate());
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
    return checking ? check(results) : EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
