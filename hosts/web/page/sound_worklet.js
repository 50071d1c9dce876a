// The PC's sound in the audio thread: the page posts the mixer's samples (Float32Array, at the
// context's rate) to this processor, which keeps them in a ring and plays them in order. It
// starts (and starts again after running dry) once 40 ms are waiting, so the sound goes on
// without gaps while the page posts a slice at a time; more than 150 ms waiting (the page's
// clock ran ahead of the sound device's) drops the oldest, so the delay stays short.
class PcSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = new Float32Array(sampleRate);  // one second
    this.start = 0;
    this.length = 0;
    this.playing = false;
    this.lead = Math.round(sampleRate * 0.04);
    this.most = Math.round(sampleRate * 0.15);
    this.port.onmessage = (event) => {
      if (event.data === 'clear') {
        this.length = 0;
        this.playing = false;
        return;
      }
      this.take(event.data);
    };
  }

  take(samples) {
    const ring = this.ring;
    for (let i = 0; i < samples.length; ++i) {
      if (this.length == ring.length) { this.start = (this.start + 1) % ring.length; --this.length; }
      ring[(this.start + this.length++) % ring.length] = samples[i];
    }
    if (this.length > this.most) {
      const dropped = this.length - this.most;
      this.start = (this.start + dropped) % ring.length;
      this.length -= dropped;
    }
  }

  process(inputs, outputs) {
    const channel = outputs[0][0];
    if (!this.playing && this.length >= this.lead) this.playing = true;
    if (!this.playing) return true;
    const ring = this.ring;
    let i = 0;
    for (; i < channel.length && this.length > 0; ++i, --this.length) {
      channel[i] = ring[this.start];
      this.start = (this.start + 1) % ring.length;
    }
    if (i < channel.length) this.playing = false;  // ran dry: wait for the lead again
    for (const output of outputs[0].slice(1)) output.set(channel);
    return true;
  }
}
registerProcessor('pc-sound', PcSound);
