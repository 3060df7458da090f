// Scores runs against the documents' known runs.
//
// usage: node score.mjs RUNS.jsonl [RUNS.jsonl ...]   (one JSON line of figures per file)
//
// - run accuracy: a known run counts as right when the language that covers
//   most of its characters is its own; by run length too, and for the
//   documents that mix close relatives;
// - character accuracy: characters labelled with their own language;
// - boundary error: for every known boundary, the distance in characters to
//   the nearest boundary found (the document's length when none is found);
// - share error: half the sum over languages of |share found - true share|,
//   the fraction of the text attributed to a wrong language;
// - runs per document, found and known (for one-language documents, the
//   fraction given exactly one run).
import fs from 'node:fs'

const bands = [[20, 50], [50, 100], [100, 200], [200, 501]]
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s.length ? s[Math.floor(s.length / 2)] : 0
}

for (const path of process.argv.slice(2)) {
  const docs = fs.readFileSync(path, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l))
  let relatedRight = 0, relatedRuns = 0
  let runsRight = 0, runs = 0, charsRight = 0, chars = 0, shareError = 0, oneRun = 0, found = 0, known = 0
  const byBand = bands.map(() => [0, 0])
  const boundaryErrors = []
  for (const doc of docs) {
    const length = doc.runs[doc.runs.length - 1].char_end
    const label = new Array(length).fill('und')
    for (const s of doc.spans) for (let i = s.char_start; i < Math.min(s.char_end, length); i++) label[i] = s.lang
    for (const run of doc.runs) {
      const votes = {}
      for (let i = run.char_start; i < run.char_end; i++) {
        votes[label[i]] = (votes[label[i]] || 0) + 1
        if (label[i] === run.lang) charsRight++
      }
      const top = Object.entries(votes).sort((a, b) => b[1] - a[1])[0]
      const right = top && top[0] === run.lang
      const size = run.char_end - run.char_start
      const band = bands.findIndex(([lo, hi]) => size >= lo && size < hi)
      if (band >= 0) {
        byBand[band][0] += right ? 1 : 0
        byBand[band][1]++
      }
      runsRight += right ? 1 : 0
      runs++
      if (doc.related) {
        relatedRight += right ? 1 : 0
        relatedRuns++
      }
    }
    chars += length
    const cuts = doc.spans.slice(1).map((s) => s.char_start)
    for (const run of doc.runs.slice(1)) {
      boundaryErrors.push(cuts.length ? Math.min(...cuts.map((c) => Math.abs(c - run.char_start))) : length)
    }
    const truth = {}
    for (const run of doc.runs) truth[run.lang] = (truth[run.lang] || 0) + (run.char_end - run.char_start) / length
    const shares = {}
    for (const l of doc.languages) shares[l.lang] = (shares[l.lang] || 0) + l.share
    let difference = 0
    for (const lang of new Set([...Object.keys(truth), ...Object.keys(shares)])) {
      difference += Math.abs((truth[lang] || 0) - (shares[lang] || 0))
    }
    shareError += difference / 2
    oneRun += doc.spans.length === 1 ? 1 : 0
    found += doc.spans.length
    known += doc.runs.length
  }
  const within = (n) => boundaryErrors.filter((e) => e <= n).length / Math.max(1, boundaryErrors.length)
  const pct = (x) => Math.round(1000 * x) / 10
  console.log(JSON.stringify({
    file: path,
    documents: docs.length,
    runAccuracy: pct(runsRight / runs),
    runAccuracyByLength: Object.fromEntries(bands.map(([lo, hi], i) => [`${lo}-${hi - 1}`, pct(byBand[i][0] / byBand[i][1])])),
    relatedRunAccuracy: relatedRuns ? pct(relatedRight / relatedRuns) : null,
    charAccuracy: pct(charsRight / chars),
    boundaryMedian: median(boundaryErrors),
    boundaryWithin10: pct(within(10)),
    boundaryWithin25: pct(within(25)),
    shareError: pct(shareError / docs.length),
    runsFound: found,
    runsKnown: known,
    oneRunDocuments: pct(oneRun / docs.length),
  }))
}
