// Runs each peer over the same documents, single-threaded and in-process,
// and prints accuracy (ISO 639-3, macrolanguages folded) and documents per
// second (by the wall clock and by CPU time) as JSON lines.
//
// usage: node peers.mjs DOCS.jsonl [REPEATS [PEER...]]
//   REPEATS: timing passes over the set; PEER: only these (default: all)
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
for (const [name, detect] of Object.entries(detectors)) {
  if (chosen.length && !chosen.includes(name)) continue
  const answers = docs.map((d) => detect(d.text))  // also the warm-up
  const repeats = Number(process.argv[3] || 1)
  const start = process.hrtime.bigint()
  const startCpu = process.cpuUsage()
  for (let r = 0; r < repeats; r++) for (const d of docs) detect(d.text)
  const seconds = Number(process.hrtime.bigint() - start) / 1e9
  const cpu = process.cpuUsage(startCpu)
  const cpuSeconds = (cpu.user + cpu.system) / 1e6
  const right = answers.filter((a, i) => normalise(a) === docs[i].iso).length
  console.log(JSON.stringify({
    tool: name, documents: docs.length, accuracy: right / docs.length, perSecond: (docs.length * repeats) / seconds,
    perCpuSecond: (docs.length * repeats) / cpuSeconds,
  }))
}
