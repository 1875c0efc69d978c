// Basic Pitch (Spotify's open note transcription model, npm @spotify/basic-pitch) as the
// evaluation's reference peer: transcribes each WAV clip given that has no cached notes yet,
// and writes them beside it as CLIP.basic-pitch.csv, one "onset_s,offset_s,note,velocity"
// line per note.
//
//   node transcribe.js NODE_PREFIX CLIP.wav...
//
// NODE_PREFIX is the folder the package was installed into (run.sh does that), outside the
// repository. The model is the one the package ships, loaded from memory, and runs on the
// pure-JavaScript CPU backend: no network, no native code. The note thresholds are Basic
// Pitch's own defaults (onset 0.5, frame 0.3, notes of at least 127.7 ms: 11 frames).
'use strict';

const fs = require('fs');
const path = require('path');

const [prefix, ...wavs] = process.argv.slice(2);
if (!prefix || wavs.length === 0) {
    console.error('usage: node transcribe.js NODE_PREFIX CLIP.wav...');
    process.exit(2);
}
const packageDir = path.join(prefix, 'node_modules', '@spotify', 'basic-pitch');
const bp = require(packageDir);
// The same tfjs instance the package runs on.
const tf = require(require.resolve('@tensorflow/tfjs', { paths: [packageDir] }));

const MODEL_RATE = 22050;
const ONSET_THRESHOLD = 0.5;
const FRAME_THRESHOLD = 0.3;
const MIN_NOTE_FRAMES = 11;

function loadModel() {
    const dir = path.join(packageDir, 'model');
    const json = JSON.parse(fs.readFileSync(path.join(dir, 'model.json'), 'utf8'));
    const buffers = [];
    const specs = [];
    for (const group of json.weightsManifest) {
        for (const p of group.paths) {
            buffers.push(fs.readFileSync(path.join(dir, p)));
        }
        specs.push(...group.weights);
    }
    const all = Buffer.concat(buffers);
    const weightData = all.buffer.slice(all.byteOffset, all.byteOffset + all.byteLength);
    return tf.loadGraphModel(
        tf.io.fromMemory({ modelTopology: json.modelTopology, weightSpecs: specs, weightData,
                           format: json.format, generatedBy: json.generatedBy,
                           convertedBy: json.convertedBy }));
}

// Mono samples and rate of a PCM (16, 24, 32-bit) or 32-bit float WAV file.
function readWav(file) {
    const b = fs.readFileSync(file);
    if (b.toString('ascii', 0, 4) !== 'RIFF' || b.toString('ascii', 8, 12) !== 'WAVE') {
        throw new Error(`${file}: not a WAV file`);
    }
    let fmt = null;
    for (let at = 12; at + 8 <= b.length;) {
        const id = b.toString('ascii', at, at + 4);
        const size = b.readUInt32LE(at + 4);
        const body = at + 8;
        if (id === 'fmt ') {
            let format = b.readUInt16LE(body);
            if (format === 0xfffe) { // WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes
                format = b.readUInt16LE(body + 24);
            }
            fmt = { format, channels: b.readUInt16LE(body + 2), rate: b.readUInt32LE(body + 4),
                    bits: b.readUInt16LE(body + 14) };
        } else if (id === 'data' && fmt) {
            const width = fmt.bits / 8;
            const frames = Math.floor(Math.min(size, b.length - body) / (width * fmt.channels));
            const out = new Float32Array(frames);
            for (let i = 0; i < frames; ++i) {
                let sum = 0;
                for (let c = 0; c < fmt.channels; ++c) {
                    const o = body + (i * fmt.channels + c) * width;
                    if (fmt.format === 3) {
                        sum += b.readFloatLE(o);
                    } else if (width === 2) {
                        sum += b.readInt16LE(o) / 32768;
                    } else if (width === 3) {
                        sum += b.readIntLE(o, 3) / 8388608;
                    } else {
                        sum += b.readInt32LE(o) / 2147483648;
                    }
                }
                out[i] = sum / fmt.channels;
            }
            return { samples: out, rate: fmt.rate };
        }
        at = body + size + (size & 1);
    }
    throw new Error(`${file}: no audio data`);
}

// Band-limited resampling with a Hann-windowed sinc, cut off a little under the lower
// Nyquist frequency.
function resample(x, from, to) {
    if (from === to) {
        return x;
    }
    const ratio = to / from;
    const cutoff = 0.95 * Math.min(1, ratio);
    const half = 32;
    const out = new Float32Array(Math.floor(x.length * ratio));
    for (let i = 0; i < out.length; ++i) {
        const centre = i / ratio;
        const first = Math.ceil(centre - half / cutoff);
        const last = Math.floor(centre + half / cutoff);
        let sum = 0;
        for (let k = Math.max(0, first); k <= Math.min(x.length - 1, last); ++k) {
            const t = (k - centre) * cutoff;
            const sinc = t === 0 ? 1 : Math.sin(Math.PI * t) / (Math.PI * t);
            const w = 0.5 + 0.5 * Math.cos((Math.PI * t) / half);
            sum += x[k] * sinc * w;
        }
        out[i] = sum * cutoff;
    }
    return out;
}

async function transcribe(model, file) {
    const wav = readWav(file);
    const audio = resample(wav.samples, wav.rate, MODEL_RATE);
    const frames = [];
    const onsets = [];
    const contours = [];
    await new bp.BasicPitch(model).evaluateModel(audio, (f, o, c) => {
        frames.push(...f);
        onsets.push(...o);
        contours.push(...c);
    }, () => {});
    const notes = bp.noteFramesToTime(bp.addPitchBendsToNoteEvents(
        contours, bp.outputToNotesPoly(frames, onsets, ONSET_THRESHOLD, FRAME_THRESHOLD,
                                       MIN_NOTE_FRAMES)));
    notes.sort((a, b) => a.startTimeSeconds - b.startTimeSeconds);
    return notes.map((n) => [n.startTimeSeconds.toFixed(4),
                             (n.startTimeSeconds + n.durationSeconds).toFixed(4), n.pitchMidi,
                             Math.max(1, Math.min(127, Math.round(127 * n.amplitude)))].join(','));
}

async function main() {
    await tf.setBackend('cpu');
    const model = await loadModel();
    for (const wav of wavs) {
        const csv = wav.replace(/\.wav$/, '') + '.basic-pitch.csv';
        if (fs.existsSync(csv)) {
            continue;
        }
        const started = Date.now();
        const lines = await transcribe(model, wav);
        fs.writeFileSync(csv + '.tmp', lines.join('\n') + (lines.length ? '\n' : ''));
        fs.renameSync(csv + '.tmp', csv);
        const seconds = ((Date.now() - started) / 1000).toFixed(1);
        console.log(`${path.basename(wav)}: ${lines.length} notes, ${seconds} s`);
    }
}

main().catch((e) => {
    console.error(e.stack || String(e));
    process.exit(1);
});
