// Runs each peer over the same documents, single-threaded and in-process,
// and prints accuracy (ISO 639-3, macrolanguages folded) and documents per
// second (by the wall clock and by CPU time) as JSON lines.
//
// usage: node peers.mjs DOCS.jsonl [REPEATS [PEER...]]
//   REPEATS: passes over the set per timing; PEER: only these (default: all)
//   CORVALA_PEERS_TIMINGS: timings per peer, the fastest kept (default 3)
import fs from 'node:fs'
import { createRequire } from 'node:module'
import { franc } from 'franc'
import { franc as francAll } from 'franc-all'
import { eld } from 'eld/medium'
import * as tinyld from 'tinyld'
import { normalise } from './codes.mjs'

const require = createRequire(import.meta.url)
const cld2 = require('cld/build/Release/cld')

const detectors = {
  franc: (t) => franc(t),
  'franc-all': (t) => francAll(t),
  cld2: (t) => {
    const r = cld2.detect(t, true, '', '', '', '', false)
    return r.languages && r.languages.length ? r.languages[0].code.split('-')[0] : 'und'
  },
  eld: (t) => eld.detect(t).language || 'und',
  tinyld: (t) => tinyld.detect(t) || 'und',
}

const docs = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l))
const chosen = process.argv.slice(4)
const timings = Number(process.env.CORVALA_PEERS_TIMINGS || 3)
for (const [name, detect] of Object.entries(detectors)) {
  if (chosen.length && !chosen.includes(name)) continue
  const answers = docs.map((d) => detect(d.text))  // also the warm-up
  const repeats = Number(process.argv[3] || 1)
  // The fastest of several timings: on a shared machine the others measure
  // the neighbours too.
  let seconds = Infinity
  let cpuSeconds = Infinity
  for (let run = 0; run < timings; run++) {
    const start = process.hrtime.bigint()
    const startCpu = process.cpuUsage()
    for (let r = 0; r < repeats; r++) for (const d of docs) detect(d.text)
    seconds = Math.min(seconds, Number(process.hrtime.bigint() - start) / 1e9)
    const cpu = process.cpuUsage(startCpu)
    cpuSeconds = Math.min(cpuSeconds, (cpu.user + cpu.system) / 1e6)
  }
  const right = answers.filter((a, i) => normalise(a) === docs[i].iso).length
  console.log(JSON.stringify({
    tool: name, documents: docs.length, accuracy: right / docs.length, perSecond: (docs.length * repeats) / seconds,
    perCpuSecond: (docs.length * repeats) / cpuSeconds,
  }))
}
