// The partner card: the partner's character, how they can be reached and what they share.
import { Character } from '../characters';
import { activityLabels, moodLabels } from '../relay/labels';
import type { Snapshot } from '../relay/snapshot';
import { partnerReachable, partnerStatusText, statusTimeText } from './partner';

function label(table: Readonly<Record<string, string>>, key: string): string {
  return Object.hasOwn(table, key) ? table[key] : key;
}

/** The snapshot parts the card reads; the panel renders it again only when one changes. */
export const peerCardReads = ['peerProfile', 'paired', 'connected', 'connecting', 'peerOnline', 'peerAvailable'] as const satisfies ReadonlyArray<
  keyof Snapshot
>;

export function PeerCard({ snapshot }: { snapshot: Pick<Snapshot, (typeof peerCardReads)[number]> }) {
  const peer = snapshot.peerProfile;
  const reachable = partnerReachable(snapshot);
  const heading = snapshot.paired ? (peer?.nickname ?? '对方的小分身') : '留一个位置，给想念的人';
  return (
    <section class="peer-card">
      <Character large pose="idle" profile={peer} />
      <div class="peer-copy">
        <span class="status">
          <span class={reachable ? 'dot online' : 'dot'} />
          {partnerStatusText(snapshot)}
        </span>
        <h2>
          <bdi>{heading}</bdi>
        </h2>
        {peer && (
          <>
            <div class="tags">
              <span>{label(moodLabels, peer.mood)}</span>
              <span>{label(activityLabels, peer.activity)}</span>
            </div>
            <p class="muted">{statusTimeText(peer.updated, peer.expires)}</p>
          </>
        )}
        <p class="hero-caption">忙自己的，也能轻轻陪着你。</p>
      </div>
    </section>
  );
}
