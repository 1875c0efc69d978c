/*
 * Builds the evaluation's audio clips as WAV files in a cache folder and lists them with the notes
 * they hold. build_clips draws a seeded melody for each entry of sources(), names the file by a
 * digest of its MIDI data and font path, and makes only files that are absent. The synthetic hum
 * is computed here; the other sources are queued as Jobs, which run_fluidsynth renders together
 * after the loop. Four clips without notes follow, each listed twice, for the normal and the bass
 * range. The generators draw their noise from a given seed, so a deleted cache can be made again.
 */
#include "corpus.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <thread>

namespace hummerlin::eval {
namespace {

namespace fs = std::filesystem;

// Also written out as "-r 48000" in the fluidsynth command, so the two must change together.
constexpr int RATE = 48000;
constexpr double EMPTY_CLIP_S = 30.0;

// Stores mono 32-bit float samples, so levels far below one 16-bit step survive in the file.
bool write_wav(const std::string& path, const std::vector<float>& samples, std::string& error) {
    SF_INFO info{};
    info.samplerate = RATE;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const std::string tmp = path + ".tmp";
    SNDFILE* f = sf_open(tmp.c_str(), SFM_WRITE, &info);
    if (f == nullptr) {
        error = "cannot write " + tmp;
        return false;
    }
    // With one channel a frame is one sample, so the count asked for and the count returned
    // compare directly with samples.size().
    const auto n = static_cast<sf_count_t>(samples.size());
    const bool ok = sf_writef_float(f, samples.data(), n) == n;
    // Closing completes the WAV header, so it has to come before the rename.
    sf_close(f);
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (!ok || ec) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// A hummed voice: a buzz of harmonics through two vowel-like resonances, scooping into each
// pitch, with vibrato, jitter, breath noise and a soft attack and release.
std::vector<float> hum(const std::vector<TrueNote>& notes, std::uint32_t seed) {
    const double length = clip_length_s(notes);
    std::vector<float> out(static_cast<std::size_t>(length * RATE), 0.0f);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    double phase = 0.0;
    double jitter = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        const TrueNote* cur = nullptr;
        for (const TrueNote& n : notes) {
            // A note stays current for 30 ms past its offset to leave room for the release ramp.
            // When the next note starts within that time, it takes over at its onset, because the
            // notes are in onset order and the last match wins.
            if (t >= n.onset_s && t < n.offset_s + 0.03) {
                cur = &n; // the later of two overlapping ones
            }
        }
        // A leaky sum of small random steps (0.02 * 0.05 = 0.001 per draw) that forgets over about
        // 1000 samples, or 21 ms, so the pitch wanders instead of hissing. It is updated in rests
        // too.
        jitter = 0.999 * jitter + 0.02 * noise(rng) * 0.05;
        if (cur == nullptr) {
            out[i] = static_cast<float>(0.0005 * noise(rng));
            continue;
        }
        // The scoop starts 40 cents flat and closes exponentially: about 15 cents are left after
        // 30 ms and 2 after 90 ms. Vibrato joins only after 250 ms, so short notes have none; it
        // follows clip time, so its phase differs from note to note.
        const double since = t - cur->onset_s;
        const double scoop = -40.0 * std::exp(-since / 0.03);
        const double vibrato = since > 0.25 ? 25.0 * std::sin(2 * std::numbers::pi * 5.3 * t) : 0.0;
        const double cents = scoop + vibrato + 8.0 * jitter;
        // Equal temperament from A4: note 69 gives 440 Hz and note 57 gives 220 Hz, with 100 cents
        // to a semitone.
        const double f0 = 440.0 * std::pow(2.0, (cur->note - 69 + cents / 100.0) / 12.0);
        // Phase is summed in cycles instead of computed from t, which keeps the wave continuous
        // while f0 moves. Dropping whole cycles changes nothing audible, since each harmonic is a
        // whole multiple k of the phase.
        phase += f0 / RATE;
        phase -= std::floor(phase);
        double s = 0.0;
        // The hum's highest note, 72 at about 523 Hz, puts its twelfth harmonic near 6.3 kHz, far
        // below the 24 kHz limit, so nothing aliases. A much higher range would need fewer
        // harmonics.
        for (int k = 1; k <= 12; ++k) {
            const double f = k * f0;
            // Two resonance curves: gain 1 at 500 Hz, halved 250 Hz to either side, and gain 0.5
            // at 1500 Hz, halved 400 Hz to either side.
            const double formant = 1.0 / (1.0 + std::pow((f - 500.0) / 250.0, 2.0)) +
                                   0.5 / (1.0 + std::pow((f - 1500.0) / 400.0, 2.0));
            s += std::sin(2 * std::numbers::pi * k * phase) * formant / k;
        }
        const double attack = std::min(1.0, since / 0.03);
        // Stays at 1 up to the true offset and then falls in a line to 0 over 30 ms, so the note
        // starts to fade exactly where the truth says it ends.
        const double release = std::clamp((cur->offset_s + 0.03 - t) / 0.03, 0.0, 1.0);
        // Sixty velocity steps make 20 dB: velocity 127 gives 0.3 and velocity 67 gives 0.03.
        const double level = std::pow(10.0, (cur->velocity - 127) / 60.0) * 0.3;
        out[i] = static_cast<float>(level * attack * release * s + 0.002 * noise(rng));
    }
    return out;
}

// A quiet room: pink-ish noise, mains hum with harmonics and a fan's tone, about -50 dBFS.
std::vector<float> room_noise(std::uint32_t seed) {
    std::vector<float> out(static_cast<std::size_t>(EMPTY_CLIP_S * RATE));
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double w = noise(rng);
        // Three one-pole low-passes with different corners, fed by the same white noise and summed
        // with a little of it, approximate a pink slope.
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        const double pink = (b0 + b1 + b2 + w * 0.1848) * 0.05;
        const double mains = std::sin(2 * std::numbers::pi * 50.0 * t) +
                             0.5 * std::sin(2 * std::numbers::pi * 100.0 * t) +
                             0.3 * std::sin(2 * std::numbers::pi * 150.0 * t);
        const double fan = std::sin(2 * std::numbers::pi * 173.0 * t);
        out[i] = static_cast<float>(0.0025 * pink + 0.0008 * mains + 0.0004 * fan);
    }
    return out;
}

// Takes a seed it does not use so that it fits the function pointer in build_clips' table.
std::vector<float> silence(std::uint32_t) {
    return std::vector<float>(static_cast<std::size_t>(EMPTY_CLIP_S * RATE), 0.0f);
}

// Traffic and handling rumble: noise below about 30 Hz at -30 dBFS, well above the gate.
std::vector<float> rumble(std::uint32_t seed) {
    std::vector<float> out(static_cast<std::size_t>(EMPTY_CLIP_S * RATE));
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    // The coefficient of a one-pole low-pass with its corner at 30 Hz, about 0.9961. Two run in
    // series below, which doubles the slope above the corner to 12 dB per octave.
    const double a = std::exp(-2.0 * std::numbers::pi * 30.0 / RATE);
    double s1 = 0.0, s2 = 0.0;
    for (float& o : out) {
        s1 = a * s1 + (1.0 - a) * noise(rng);
        s2 = a * s2 + (1.0 - a) * s1;
        o = static_cast<float>(s2 * 0.03 / 0.022); // 0.022: the RMS of s2 for unit noise
    }
    return out;
}

// Triangular dither of a 16-bit recording with nothing on it.
std::vector<float> dither(std::uint32_t seed) {
    std::vector<float> out(static_cast<std::size_t>(EMPTY_CLIP_S * RATE));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (float& o : out) {
        // Two uniform draws less 1 give a triangular spread from -1 to 1, which the division
        // scales to one 16-bit step either way.
        o = static_cast<float>((u(rng) + u(rng) - 1.0) / 32768.0);
    }
    return out;
}

// Pads to 16 digits, so digests have the same width in file names on a 64-bit build.
std::string hex(std::size_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%016zx", v);
    return text;
}

// Wraps a string in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// One render: the MIDI file to read and the final WAV path. fluidsynth writes to that path plus
// ".tmp".
struct Job {
    std::string midi;
    std::string wav;
};

// Renders the MIDI files, a few fluidsynth processes at a time.
bool run_fluidsynth(const Synth& synth, const std::vector<Job>& jobs, std::string& error) {
    // hardware_concurrency may return 0, and a width of 0 would keep the batch loop from ever
    // advancing, hence the floor of 1. Eight cores give 4.
    const unsigned width = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    // Each thread writes only its own element and the vector is not resized, so no lock is needed;
    // the values are read after the joins.
    std::vector<int> results(jobs.size(), 0);
    for (std::size_t first = 0; first < jobs.size(); first += width) {
        std::vector<std::thread> threads;
        for (std::size_t j = first; j < std::min(jobs.size(), first + width); ++j) {
            // j is copied because the loop changes it while the threads run. The rest can be held
            // by reference, as each batch is joined before its scope ends.
            threads.emplace_back([&, j] {
                // Dry (no reverb or chorus) so the true offsets are where the notes end.
                const std::string cmd =
                    quoted(synth.fluidsynth) + " -ni -q -R 0 -C 0 -g 0.6 -r 48000 -T wav -F " +
                    quoted(jobs[j].wav + ".tmp") + " " + quoted(synth.soundfont) + " " +
                    quoted(jobs[j].midi) + " >/dev/null 2>&1";
                results[j] = std::system(cmd.c_str());
            });
        }
        for (auto& t : threads) {
            t.join();
        }
    }
    // A WAV gets its final name only after its process returned 0 and left a file. The first
    // failure ends the loop, and later outputs keep their ".tmp" names, so the next build_clips
    // renders them again.
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        std::error_code ec;
        if (results[j] != 0 || !fs::exists(jobs[j].wav + ".tmp")) {
            error = "fluidsynth failed on " + jobs[j].midi;
            return false;
        }
        fs::rename(jobs[j].wav + ".tmp", jobs[j].wav, ec);
        if (ec) {
            error = "cannot move " + jobs[j].wav;
            return false;
        }
    }
    return true;
}

} // namespace

const std::vector<Source>& sources() {
    // Fields are name, program, lowest note, highest note and bass. An entry's position is part of
    // its melody seed, so inserting or reordering entries changes the tunes of those that move. A
    // range must span at least ten semitones, because the melody's leaps start at least five from
    // either end.
    static const std::vector<Source> list = {
        {"voice oohs", 53, 57, 74, false},   {"synth voice", 54, 57, 74, false},
        {"choir", 52, 55, 72, false},        {"whistle", 78, 72, 96, false},
        {"ocarina", 79, 72, 93, false},      {"flute", 73, 62, 91, false},
        {"oboe", 68, 60, 79, false},         {"trumpet", 56, 55, 77, false},
        {"acoustic bass", 32, 28, 52, true}, {"fretless bass", 35, 28, 55, true},
        {"hum", -1, 52, 72, false},
    };
    return list;
}

std::optional<Synth> find_synth() {
    Synth s;
    // There is no early exit, so a copy in /usr/local/bin wins over one in /usr/bin. The fonts
    // below work the other way: the first one found is kept.
    for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
        if (fs::exists(fs::path(dir) / "fluidsynth")) {
            s.fluidsynth = (fs::path(dir) / "fluidsynth").string();
        }
    }
    for (const char* sf :
         {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2"}) {
        if (s.soundfont.empty() && fs::exists(sf)) {
            s.soundfont = sf;
        }
    }
    if (s.fluidsynth.empty() || s.soundfont.empty()) {
        return std::nullopt;
    }
    return s;
}

std::vector<SoundFont> installed_soundfonts() {
    // Debian's FluidR3 GS font (fluid-soundfont-gs) is left out: it holds only the GS
    // variation and drum banks, and plays nothing (silence) on the GM programs these clips use.
    // MuseScore's small font (musescore-general-soundfont-small) renders these programs to the
    // same samples as the full one (musescore-general-soundfont), so it stands in only when the
    // full one is missing.
    const SoundFont known[] = {
        {"FluidR3 GM", "/usr/share/sounds/sf2/FluidR3_GM.sf2", true},
        {"TimGM6mb", "/usr/share/sounds/sf2/TimGM6mb.sf2", false},
        {"MuseScore", "/usr/share/sounds/sf3/MuseScore_General_Full.sf3", false},
        {"MuseScore", "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3", false},
    };
    std::vector<SoundFont> out;
    for (const SoundFont& f : known) {
        // Entries may share a name as alternatives, and the first installed one is taken. The
        // table's order is kept, which puts the tuning font first.
        const bool named = std::any_of(out.begin(), out.end(),
                                       [&](const SoundFont& o) { return o.name == f.name; });
        if (!named && fs::exists(f.path)) {
            out.push_back(f);
        }
    }
    return out;
}

bool build_clips(const Synth& synth, ClipSet set, const std::string& cache_dir,
                 std::vector<Clip>& clips, std::string& error) {
    std::error_code ec;
    fs::create_directories(cache_dir, ec);
    const std::string tag = set == ClipSet::Tuning ? "tuning" : "heldout";
    // Melody seeds are base plus the source's index, so the two sets draw from separate seeds,
    // 1000 upwards and 2000 upwards.
    const std::uint32_t base = set == ClipSet::Tuning ? 1000 : 2000;
    std::vector<Job> jobs;
    clips.clear();
    for (std::size_t i = 0; i < sources().size(); ++i) {
        const Source& src = sources()[i];
        Clip clip;
        clip.source = src.name;
        clip.bass = src.bass;
        clip.truth = make_melody(base + static_cast<std::uint32_t>(i), src.lo, src.hi);
        clip.seconds = clip_length_s(clip.truth);
        std::string name = src.name;
        for (char& c : name) {
            c = c == ' ' ? '-' : c;
        }
        // The file's name holds a digest of what it plays, so a changed tune renders again.
        const std::string midi = melody_midi_file(clip.truth, std::max(src.program, 0));
        // The digest covers the notes, the program and the font's path. It does not cover hum() or
        // the fluidsynth options, so after changing those the cached files must be deleted.
        const std::string stem = cache_dir + "/" + tag + "-" + name + "-" +
                                 hex(std::hash<std::string>{}(midi + synth.soundfont));
        clip.path = stem + ".wav";
        if (!fs::exists(clip.path)) {
            if (src.program < 0) {
                if (!write_wav(clip.path, hum(clip.truth, base + 7), error)) {
                    return false;
                }
            } else {
                // The temporary stream closes at the end of this statement, so the MIDI file is
                // complete before run_fluidsynth starts.
                std::ofstream(stem + ".mid", std::ios::binary) << midi;
                jobs.push_back({stem + ".mid", clip.path});
            }
        }
        clips.push_back(std::move(clip));
    }
    if (!run_fluidsynth(synth, jobs, error)) {
        return false;
    }
    struct Empty {
        const char* name;
        const char* file;
        std::vector<float> (*make)(std::uint32_t seed);
    };
    // The file names carry a version instead of a digest; raise it when a generator changes, or
    // the cached clip is used again.
    const Empty empties[] = {{"silence", "silence-v1", silence},
                             {"room noise", "room-noise-v1", room_noise},
                             {"rumble", "rumble-v1", rumble},
                             {"dither", "dither-v1", dither}};
    for (const Empty& e : empties) {
        Clip clip;
        clip.source = e.name;
        clip.empty = true;
        clip.seconds = EMPTY_CLIP_S;
        clip.path = cache_dir + "/" + tag + "-" + e.file + ".wav";
        if (!fs::exists(clip.path) && !write_wav(clip.path, e.make(base + 3), error)) {
            return false;
        }
        // Both entries point to the same WAV; only the bass flag differs, and score_key keeps
        // their scores apart.
        clips.push_back(clip);
        clip.bass = true; // the long frame hears lower tones in noise
        clips.push_back(clip);
    }
    return true;
}

} // namespace hummerlin::eval
