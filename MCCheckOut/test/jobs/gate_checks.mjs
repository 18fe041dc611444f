// The example filter against the truth: the events behind it (CheckoutCounts "passed") are
// exactly the events whose primary neutral pion decayed into two photons ("all").
//   node gate_checks.mjs all.json passed.json
import { readFileSync } from 'node:fs';
const [all, passed] = process.argv.slice(2).map(f => JSON.parse(readFileSync(f, 'utf8')));
const problems = [];
if (passed.events !== all.twoPhotonPiZeros)
   problems.push(`${passed.events} events passed, ${all.twoPhotonPiZeros} have a two-photon primary pion`);
if (passed.twoPhotonPiZeros !== passed.events)
   problems.push(`${passed.events - passed.twoPhotonPiZeros} passed event(s) without a two-photon primary pion`);
for (const p of problems) console.error(`MISMATCH: ${p}`);
if (problems.length) process.exit(1);
console.log(`filter passed ${passed.events} of ${all.events} events, each with a two-photon primary pion`);
