// Runs each peer over the same documents, single-threaded and in-process,
// and prints accuracy (ISO 639-3, macrolanguages folded) and documents per
// second as JSON lines.
//
// usage: node peers.mjs DOCS.jsonl [REPEATS [PEER...]]
//   REPEATS: timing passes over the set; PEER: only these (default: all)
import fs from 'node:fs'
import { createRequire } from 'node:module'
import { franc } from 'franc'
import { franc as francAll } from 'franc-all'
import { eld } from 'eld/medium'
import * as tinyld from 'tinyld'

const require = createRequire(import.meta.url)
const cld2 = require('cld/build/Release/cld')

// ISO 639-1 and macrolanguage codes to the ISO 639-3 codes of the modules.
const toIso3 = {
  en: 'eng', zh: 'cmn', hi: 'hin', es: 'spa', fr: 'fra', ar: 'arb', bn: 'ben', pt: 'por', ru: 'rus', ur: 'urd',
  id: 'ind', de: 'deu', ja: 'jpn', mr: 'mar', te: 'tel', tr: 'tur', ta: 'tam', vi: 'vie', ko: 'kor', it: 'ita',
  ha: 'hau', th: 'tha', gu: 'guj', pl: 'pol', uk: 'ukr', fa: 'pes', kn: 'kan', ml: 'mal', my: 'mya', pa: 'pan',
  sw: 'swh', uz: 'uzn', am: 'amh', yo: 'yor', nl: 'nld', ro: 'ron', hu: 'hun', el: 'ell', cs: 'ces', sv: 'swe',
  bg: 'bul', da: 'dan', fi: 'fin', sk: 'slk', he: 'heb', iw: 'heb', ca: 'cat', zu: 'zul', tl: 'tgl', fil: 'tgl',
  ne: 'npi', km: 'khm', si: 'sin',
  zho: 'cmn', ara: 'arb', fas: 'pes', swa: 'swh', uzb: 'uzn', nep: 'npi', msa: 'zlm', pan: 'pan', pnb: 'pan',
}
const normalise = (code) => toIso3[code] || code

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
  for (let r = 0; r < repeats; r++) for (const d of docs) detect(d.text)
  const seconds = Number(process.hrtime.bigint() - start) / 1e9
  const right = answers.filter((a, i) => normalise(a) === docs[i].iso).length
  console.log(JSON.stringify({
    tool: name, documents: docs.length, accuracy: right / docs.length, perSecond: (docs.length * repeats) / seconds,
  }))
}
