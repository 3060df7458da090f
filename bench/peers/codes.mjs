// The codes that the peers answer (ISO 639-1, old ISO 639-1 aliases,
// macrolanguages), as the ISO 639-3 codes of the shipped modules.
import fs from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')

// Where a code could name several modules' languages, the one the peers mean.
export const toIso3 = {
  iw: 'heb', jw: 'jav', in: 'ind', fil: 'tgl', zh: 'cmn', ar: 'arb', fa: 'pes', ms: 'zlm', no: 'nob', sh: 'hbs',
  sw: 'swh', uz: 'uzn', ne: 'npi', pa: 'pan', sq: 'als',
  zho: 'cmn', ara: 'arb', fas: 'pes', swa: 'swh', uzb: 'uzn', nep: 'npi', msa: 'zlm', nor: 'nob', pnb: 'pan', sqi: 'als',
}
// Every other two-letter code: the language whose module's BCP-47 tag it
// begins.
for (const table of ['modules/languages.tsv', 'scripts/l10n/languages.tsv']) {
  const lines = fs.readFileSync(path.join(root, table), 'utf8').split('\n')
  const column = lines[0].split('\t')
  const iso = column.indexOf('iso639_3')
  const bcp47 = column.indexOf('bcp47')
  for (const line of lines.slice(1).filter(Boolean)) {
    const fields = line.split('\t')
    const primary = fields[bcp47].split('-')[0]
    if (primary.length === 2 && !(primary in toIso3)) toIso3[primary] = fields[iso]
  }
}

export const normalise = (code) => toIso3[code] || code || 'und'
