#pragma once
// Runs the engine over the evaluation's clips and scores its notes, as the plug-in sends them
// and as `--refine` revises them.

#include "corpus.hpp"
#include "scoring.hpp"
#include "transcription/take_refinement.hpp"

#include <map>
#include <string>
#include <vector>

namespace hummerlin::eval {

/// Scores per source name, for the default output and for one set of refinement rules.
struct Results {
    std::map<std::string, Score> realtime;
    std::map<std::string, Score> refined;
    // Basic Pitch's notes from their cache beside each clip (tests/transcription/basic_pitch);
    // `peer_missing` counts the clips that have none.
    std::map<std::string, Score> peer;
    std::size_t peer_missing = 0;

    Results& operator+=(const Results& o);
};

/// The file Basic Pitch's notes of `clip` are cached in: one "onset,offset,note,velocity" line
/// (seconds, MIDI numbers) per note.
std::string peer_cache_path(const Clip& clip);
/// Basic Pitch's notes of `clip`, false when they are not cached.
bool peer_notes(const Clip& clip, std::vector<TrueNote>& out);

/// The default and refined notes of one clip.
struct Transcription {
    std::vector<TrueNote> realtime;
    std::vector<TrueNote> refined;
    transcription::TakeTrace trace;
};
bool transcribe(const Clip& clip, const transcription::RefineRules& rules,
                const transcription::RefineThresholds& limits, Transcription& out,
                std::string& error);

/// The "Fast response" notes of one clip.
bool transcribe_fast(const Clip& clip, std::vector<TrueNote>& out, std::string& error);

/// One engine pass per clip, then the refinement with `rules`. False with a reason.
bool evaluate(const std::vector<Clip>& clips, const transcription::RefineRules& rules,
              const transcription::RefineThresholds& limits, Results& out, std::string& error);

/// The real-time notes of both methods per source name: the default and "Fast response".
struct RealtimeResults {
    std::map<std::string, Score> standard;
    std::map<std::string, Score> fast;
};
/// One engine pass per clip and method. False with a reason.
bool evaluate_realtime(const std::vector<Clip>& clips, RealtimeResults& out, std::string& error);

/// The name a clip's scores are kept under: its source, with " (bass)" for an empty clip
/// transcribed in the bass range.
std::string score_key(const Clip& clip);

/// Seconds for one default pass over all clips and for one `--refine` pass; the smallest of
/// `repeats` runs each.
struct Timing {
    double realtime_s = 0.0;
    double refined_s = 0.0;
};
bool time_passes(const std::vector<Clip>& clips, int repeats, Timing& out, std::string& error);

} // namespace hummerlin::eval
