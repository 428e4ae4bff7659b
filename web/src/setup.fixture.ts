// The panel loads the record checks soon after it has painted, long before a user reaches a
// form; the page tests start with them in, as a user's first form finds them.
import { loadRecordChecks } from './common/record-checks';

await loadRecordChecks();
