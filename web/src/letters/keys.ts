// Where unsent drafts are kept: one entry per relay server, pair and profile, so another
// profile on the same computer, or another pair, never sees them.

export interface DraftScope {
  server: string;
  pairId: string;
  profileName: string;
}

export function noteDraftKey({ server, pairId, profileName }: DraftScope): string {
  return `note:${server}:${pairId}:${profileName}`;
}

export function drawingDraftKey({ server, pairId, profileName }: DraftScope): string {
  return `drawing:${server}:${pairId}:${profileName}`;
}
