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
};

/// The default and refined notes of one clip.
struct Transcription {
    std::vector<TrueNote> realtime;
    std::vector<TrueNote> refined;
    transcription::TakeTrace trace;
};
bool transcribe(const Clip& clip, const transcription::RefineRules& rules,
                const transcription::RefineThresholds& limits, Transcription& out,
                std::string& error);

/// One engine pass per clip, then the refinement with `rules`. False with a reason.
bool evaluate(const std::vector<Clip>& clips, const transcription::RefineRules& rules,
              const transcription::RefineThresholds& limits, Results& out, std::string& error);

/// Seconds for one default pass over all clips and for one `--refine` pass; the smallest of
/// `repeats` runs each.
struct Timing {
    double realtime_s = 0.0;
    double refined_s = 0.0;
};
bool time_passes(const std::vector<Clip>& clips, int repeats, Timing& out, std::string& error);

} // namespace hummerlin::eval
