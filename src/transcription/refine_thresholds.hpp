#pragma once
// Every threshold of the offline note refinement, in one table. Times are in milliseconds,
// levels in dB, pitches in semitones. Values were chosen on the evaluation's tuning clips
// (tests/transcription), never on its held-out ones.

namespace hummerlin::transcription {

struct RefineThresholds {
    // --- Onsets ---
    // A hop belongs to a note's band while its pitch lies this close to the note (and closer
    // to it than to the note before): a little over half a semitone, so a scoop counts once
    // it is nearer this note than the next one, and a semitone step is never swallowed.
    float band_semitones = 0.6f;
    // A level rise of this much from one hop to the next marks an attack. Vibrato of the
    // GM voices moves the level by 1..2 dB per hop; attacks, even soft ones, rise 3 dB or more.
    float attack_rise_db = 3.0f;
    // The level rise is looked for this far before the first in-band pitch (the pitch needs
    // half a frame of the new note, the level one hop) ...
    float attack_search_before_ms = 70.0f;
    // ... and this far after it (a soft attack may peak late).
    float attack_search_after_ms = 15.0f;
    // A legato change is placed this long before the older half of the first in-band
    // frame: the estimate flips only once most of that half holds the new note, and soft
    // attacks (voices, choir) sound for a while before their pitch is clear.
    float change_lead_ms = 12.0f;
    // Where inside the attack hop the onset is put (0 = its first sample, 1 = the next
    // hop's): the hop that rises most holds the attack's start, mostly early in it.
    float attack_hop_position = 0.0f;

    // --- Offsets ---
    // No release is looked for this soon after the onset: attacks overshoot and settle.
    float release_not_before_ms = 60.0f;
    // A fall of this much below the note's recent peak marks the voice stopping: release
    // envelopes fall 10 dB or more in a few hops, a held note's level wanders a few dB.
    float release_drop_db = 9.0f;
    // The recent peak is taken over this much time before each hop.
    float release_peak_ms = 120.0f;
    // While a fall continues by at least this much per hop it is still the same release, so
    // the offset goes back to where it began. The slow releases of the GM voices start at
    // half a dB per hop; a held note's level wanders by less between neighbouring hops only
    // rarely in the same direction for long.
    float release_slope_db = 0.5f;

    // --- Transition notes ---
    // A note shorter than this, between two neighbours it touches, is a candidate artefact:
    // the real-time engine needs a settle time plus a frame to change, so artefacts last a
    // few hops, while the notes of the fastest runs last 110 ms and more.
    float transition_max_ms = 75.0f;
    // Sub-multiple test: the artefact lies at least this far below both neighbours (the
    // common period of two notes a step apart is more than a fifth below both).
    float subharmonic_min_semitones = 7.0f;
    // A note that far below its neighbours is removed up to this length: a fall of a fifth
    // or more and straight back up within a quarter second is not in any tune we keep, while
    // slow-attack timbres (choir) hold the common period for up to 200 ms at a change.
    float subharmonic_max_ms = 250.0f;
    // A longer note between its neighbours is still a glide from one to the other when its
    // pitch never settles: fewer hops than this within this distance of it, while up to
    // this long (portamento timbres glide for up to 200 ms; real notes, even in fast runs,
    // sit on their pitch for most of their length).
    float glide_min_steady_ms = 40.0f;
    float glide_steady_semitones = 0.2f;
    float glide_max_ms = 200.0f;
    // A repeat of the previous note shorter than this is the old pitch re-triggering at the
    // new note's attack (about a settle time of 32 ms plus a hop of slack).
    float repeat_max_ms = 60.0f;

    // --- Octave flips ---
    // A note an octave from the notes it sits between, touching both, shorter than this, is
    // the same sound flipping an octave (choir timbres); longer ones are sung leaps.
    float octave_flip_max_ms = 400.0f;

    // --- Re-strikes ---
    // A level dip this far below the recent peak inside a held pitch may be a new attack:
    // GM sustained instruments fall 10..30 dB in a 50..150 ms gap.
    float restrike_dip_db = 9.0f;
    // ... if it stays that low this long: tremolo (whistle, synth voice) dips as deep but
    // for one or two hops only.
    float restrike_min_dip_ms = 40.0f;
    // ... and the level comes back within this much of the peak, within the recovery time.
    float restrike_recover_db = 6.0f;
    float restrike_recover_ms = 250.0f;
    // After the dip the pitch must be the same note again, this close, for a note's length:
    // a sung re-attack overshoots its pitch by up to 0.7 semitones for a hop or two, and a
    // neighbouring note lies a whole semitone away.
    float restrike_band_semitones = 0.8f;
    // A note sung again with no rest: the level dips this much below the recent peak (the
    // old note's release under the new one's attack dips 4 to 8 dB for a hop or two) ...
    float reattack_dip_db = 4.0f;
    // ... and within this time rises this much above it, as a new attack's peak does, while
    // tremolo and a held note's wobble come back only to about where they were.
    float reattack_max_ms = 100.0f;
    float reattack_rise_db = 3.0f;
    // Neither part of a split may be shorter than this (a split note is a real note).
    float restrike_min_note_ms = 60.0f;

    // --- Octaves from the audio ---
    // Notes from this pitch up (D5, 587 Hz: its octave is near the top of the real-time
    // range) are checked against the audio for a tone an octave higher. Lower notes never
    // come out an octave low for want of range.
    float octave_check_min_note = 74.0f;
    // The tone an octave up must be this much stronger than both the note's own frequency
    // and its third harmonic: a whistle's or an ocarina's near-pure tone leaves 50 dB and
    // more there, while a reed's high notes, whose fundamental and third harmonic are weak,
    // keep them about 20 dB down.
    float octave_margin_db = 30.0f;
    // Each window of audio looked at: 43 ms at 48 kHz resolves a 25 Hz band, within half a
    // semitone of the D5 it starts from.
    float octave_window_ms = 42.7f;
    // The attack's first moments are skipped: a GM sample's transient is broadband.
    float octave_skip_ms = 30.0f;
    // At most this many windows spread over the note: enough to ride over vibrato.
    float octave_max_windows = 4.0f;
    // Notes from this pitch up (C6, 1047 Hz, a little under the real-time range's top) are
    // checked against their neighbouring semitones, since the estimate there reads flat ...
    float semitone_check_min_note = 84.0f;
    // ... and moved to a neighbour holding this much more of the tone: a tone a semitone off
    // puts 30 dB less at the note's own frequency, a tone in tune far more at its own.
    float semitone_margin_db = 10.0f;

    // --- Tones in the bass ---
    // Notes below this pitch (C2, 65 Hz) must show a tone in the audio: rumble reaches the
    // long frame's pitch up to about 40 Hz, while every instrument note has harmonics.
    float tone_check_below_note = 36.0f;
    // Their first four harmonics together hold this much more energy than the points half-way
    // to their neighbours: rumble's falling spectrum holds up to about 12 dB more, the GM
    // basses' notes 20 dB more and over.
    float tone_margin_db = 15.0f;
    // The window looked at, or the note's length if shorter: 170 ms resolves half the
    // harmonic spacing of the lowest bass notes.
    float tone_window_ms = 170.0f;

    // --- Velocity ---
    // The attack's peak level is taken over this much time from the onset: the soft attacks
    // of the GM voices and choir reach their peak only 100 to 200 ms in, and the peak over
    // that long follows the played velocity best on the tuning clips.
    float attack_peak_ms = 200.0f;

    // --- Bend ---
    // The bend follows the median pitch over this much time: a median of five hops removes
    // single-hop octave slips and keeps a 6 Hz vibrato.
    float bend_median_ms = 53.0f;

    // --- General ---
    // No refined note is shorter than this: a note squeezed to less by its neighbours'
    // revised times is lengthened to it, so every note the engine found stays audible.
    float min_note_ms = 20.0f;
};

inline constexpr RefineThresholds REFINE_THRESHOLDS{};

} // namespace hummerlin::transcription
