/*
 * Plays clips through the engine and scores the notes that come out against each clip's true
 * notes. transcribe gets default and refined notes from one traced render, and evaluate adds their
 * scores up by score_key, beside those of a peer's notes read from CSV files. evaluate_realtime
 * compares the default and fast settings through plain renders, and time_passes measures how long
 * plain and refined passes take. Every pass opens its own reader and builds a new processor, so no
 * engine state carries over between clips.
 */
#include "evaluation.hpp"

#include "lib/param_values.hpp"
#include "lib/processor.hpp"
#include "tools/render/audio_file_reader.hpp"
#include "tools/render/refined_render.hpp"
#include "tools/render/render.hpp"
#include "transcription/note_list.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

namespace hummerlin::eval {
namespace {

// The bass switch goes through its parameter's spec to become a normalized value, while the fast
// switch is given as 0 or 1 directly. Callers that leave out `fast` measure the default method.
std::unique_ptr<lib::Processor> processor_for(const Clip& clip, bool fast = false) {
    auto p = std::make_unique<lib::Processor>();
    lib::Parameter& bass = (*p->params())[lib::ParamIndex::Bass];
    bass.set_normalized(lib::normalize(bass.spec(), clip.bass ? 1.0 : 0.0));
    (*p->params())[lib::ParamIndex::Fast].set_normalized(fast ? 1.0f : 0.0f);
    return p;
}

// Turns sample positions into the seconds the truth is written in: sample 24000 at 48 kHz becomes
// 0.5 s. The rate must be that of the rendering the notes came from.
std::vector<TrueNote> as_true_notes(const std::vector<transcription::RenderedNote>& rendered,
                                    double sample_rate) {
    std::vector<TrueNote> notes;
    for (const auto& n : rendered) {
        notes.push_back({static_cast<double>(n.onset_sample) / sample_rate,
                         static_cast<double>(n.offset_sample) / sample_rate, n.note, n.velocity});
    }
    return notes;
}

} // namespace

// Both note lists start from the same engine pass, so they differ only by what refine_notes does.
// The trace has to be filled by the render before the refinement reads it, and it stays in `out`
// for the caller. A failure can leave `out` partly filled.
bool transcribe(const Clip& clip, const transcription::RefineRules& rules,
                const transcription::RefineThresholds& limits, Transcription& out,
                std::string& error) {
    auto reader = tools::AudioFileReader::open(clip.path, error);
    if (!reader) {
        return false;
    }
    auto processor = processor_for(clip);
    tools::Rendering rendering;
    if (!tools::render_traced(*reader, *processor, 512, {}, rendering, out.trace, error)) {
        return false;
    }
    const auto notes = transcription::collect_notes(rendering.events, rendering.total_frames);
    out.realtime = as_true_notes(notes, rendering.sample_rate);
    out.refined = as_true_notes(transcription::refine_notes(out.trace, notes, rules, limits),
                                rendering.sample_rate);
    return true;
}

bool evaluate(const std::vector<Clip>& clips, const transcription::RefineRules& rules,
              const transcription::RefineThresholds& limits, Results& out, std::string& error) {
    // Earlier results are dropped first. If a clip fails, `out` holds the scores of the clips
    // before it.
    out = Results{};
    for (const Clip& clip : clips) {
        Transcription t;
        if (!transcribe(clip, rules, limits, t, error)) {
            return false;
        }
        const std::string key = score_key(clip);
        // A key's first use creates a default Score, and clips with the same key add to it.
        out.realtime[key] += score_notes(clip.truth, t.realtime, clip.seconds);
        out.refined[key] += score_notes(clip.truth, t.refined, clip.seconds);
        std::vector<TrueNote> peer;
        if (peer_notes(clip, peer)) {
            out.peer[key] += score_notes(clip.truth, peer, clip.seconds);
        } else {
            // A clip without a cache file is counted, not scored as an empty transcription, which
            // would look like a peer that found nothing. The normal and bass entries of an empty
            // clip share one file, so its absence counts twice.
            ++out.peer_missing;
        }
    }
    return true;
}

// Merges key by key; a name found only in `o` starts here from a default Score.
Results& Results::operator+=(const Results& o) {
    for (const auto& [key, score] : o.realtime) {
        realtime[key] += score;
    }
    for (const auto& [key, score] : o.refined) {
        refined[key] += score;
    }
    for (const auto& [key, score] : o.peer) {
        peer[key] += score;
    }
    peer_missing += o.peer_missing;
    return *this;
}

// Swaps the extension, so "x/flute.wav" gives "x/flute.basic-pitch.csv"; a path without ".wav"
// gets the suffix added whole. A digest in the clip's name carries over, so a changed tune does
// not pick up the old tune's notes.
std::string peer_cache_path(const Clip& clip) {
    const std::string stem =
        clip.path.ends_with(".wav") ? clip.path.substr(0, clip.path.size() - 4) : clip.path;
    // Empty clips are transcribed once by the peer, which has no bass range.
    return stem + ".basic-pitch.csv";
}

// A missing file returns false and leaves `out` as it was, while an existing file without notes
// returns true with an empty list.
bool peer_notes(const Clip& clip, std::vector<TrueNote>& out) {
    std::ifstream in(peer_cache_path(clip));
    if (!in) {
        return false;
    }
    out.clear();
    std::string line;
    while (std::getline(in, line)) {
        TrueNote n;
        // Lines that do not yield all four numbers, such as a header, are skipped.
        if (std::sscanf(line.c_str(), "%lf,%lf,%d,%d", &n.onset_s, &n.offset_s, &n.note,
                        &n.velocity) == 4) {
            out.push_back(n);
        }
    }
    // The file's lines may be in any order; sorting gives the onset order that make_melody's notes
    // have.
    std::sort(out.begin(), out.end(),
              [](const TrueNote& a, const TrueNote& b) { return a.onset_s < b.onset_s; });
    return true;
}

// Only empty clips need the suffix, because they are listed in both ranges under one source name.
// Bass instruments appear once and keep their plain name.
std::string score_key(const Clip& clip) {
    return clip.empty ? clip.source + (clip.bass ? " (bass)" : "") : clip.source;
}

namespace {

// The untraced counterpart of transcribe, for when no refinement follows. `out` is replaced only
// on success.
bool realtime_notes(const Clip& clip, bool fast, std::vector<TrueNote>& out, std::string& error) {
    auto reader = tools::AudioFileReader::open(clip.path, error);
    if (!reader) {
        return false;
    }
    auto processor = processor_for(clip, fast);
    tools::Rendering rendering;
    if (!tools::render(*reader, *processor, 512, {}, rendering, error)) {
        return false;
    }
    out = as_true_notes(transcription::collect_notes(rendering.events, rendering.total_frames),
                        rendering.sample_rate);
    return true;
}

} // namespace

bool transcribe_fast(const Clip& clip, std::vector<TrueNote>& out, std::string& error) {
    return realtime_notes(clip, true, out, error);
}

bool evaluate_realtime(const std::vector<Clip>& clips, RealtimeResults& out, std::string& error) {
    out = RealtimeResults{};
    for (const Clip& clip : clips) {
        for (const bool fast : {false, true}) {
            std::vector<TrueNote> notes;
            if (!realtime_notes(clip, fast, notes, error)) {
                return false;
            }
            auto& scores = fast ? out.fast : out.standard;
            scores[score_key(clip)] += score_notes(clip.truth, notes, clip.seconds);
        }
    }
    return true;
}

bool time_passes(const std::vector<Clip>& clips, int repeats, Timing& out, std::string& error) {
    using Clock = std::chrono::steady_clock;
    // A start value above any real run time, so the first run replaces it. With `repeats` at 0 it
    // is what the caller gets.
    out.realtime_s = out.refined_s = 1e30;
    for (int r = 0; r < repeats; ++r) {
        // The two kinds of pass alternate within each repeat, so a slow change in the machine's
        // load touches both.
        for (const bool refine : {false, true}) {
            // The measured time includes opening the files and building the processors as well as
            // rendering, for both kinds of pass.
            const auto start = Clock::now();
            for (const Clip& clip : clips) {
                auto reader = tools::AudioFileReader::open(clip.path, error);
                if (!reader) {
                    return false;
                }
                auto processor = processor_for(clip);
                tools::Rendering rendering;
                transcription::Transcript refined;
                const bool ok = refine
                                    ? tools::render_refined(*reader, *processor, 512, {}, rendering,
                                                            refined, error)
                                    : tools::render(*reader, *processor, 512, {}, rendering, error);
                if (!ok) {
                    return false;
                }
            }
            const double s = std::chrono::duration<double>(Clock::now() - start).count();
            double& best = refine ? out.refined_s : out.realtime_s;
            // Other work on the machine can only lengthen a run, so the smallest time is the
            // closest to the real cost.
            best = std::min(best, s);
        }
    }
    return true;
}

} // namespace hummerlin::eval
