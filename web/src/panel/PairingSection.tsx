// Pairing by a short-lived 8-digit code: one side makes a code, the other enters it, and the
// code's owner confirms once both have compared the same phrase.
import type { ControlMessage } from '../control-sender';
import type { PairRequest } from '../relay/records';
import { pairCancel, pairConfirm, pairCreate, pairReject, pairRequest } from '../relay/builders';
import type { Snapshot } from '../relay/snapshot';
import { PAIRING_CODE_LENGTH, codeEntryComplete, filterCodeEntry, groupedCode, pastedCodeEntry } from './code-entry';

/** The snapshot parts the section reads; the panel renders it again only when one changes. */
export const pairingReads = ['code', 'request', 'connected'] as const satisfies ReadonlyArray<keyof Snapshot>;

export interface PairingSectionProps {
  snapshot: Pick<Snapshot, (typeof pairingReads)[number]>;
  /** Held by the panel page so it outlives the section. */
  entry: string;
  onEntry: (entry: string) => void;
  send: (message: ControlMessage) => void;
}

export function PairingSection({ snapshot, entry, onEntry, send }: PairingSectionProps) {
  // Written back at once: a removed character leaves the state unchanged, so no re-render
  // would take it out of the field.
  const keep = (field: HTMLInputElement, digits: string) => {
    field.value = digits;
    onEntry(digits);
  };
  return (
    <section class="card pairing">
      <div class="section-heading">
        <h2>认对那个人</h2>
        <span>双端核对后才会联通</span>
      </div>
      {snapshot.request ? (
        <PendingRequest request={snapshot.request} send={send} />
      ) : (
        <>
          <CodeBlock code={snapshot.code} connected={snapshot.connected} send={send} />
          <div class="input-row">
            <input
              type="text"
              aria-label="对方的8位配对码"
              inputMode="numeric"
              maxLength={PAIRING_CODE_LENGTH}
              placeholder="输入对方的 8 位配对码"
              value={entry}
              onInput={(e) => keep(e.currentTarget, filterCodeEntry(e.currentTarget.value))}
              onPaste={(e) => {
                // The field's limit would cut a pasted "1234 5678" before its space goes:
                // the paste is filtered here instead, whole.
                const pasted = e.clipboardData?.getData('text');
                if (pasted === undefined) return;
                e.preventDefault();
                const field = e.currentTarget;
                const end = field.value.length;
                keep(field, pastedCodeEntry(field.value, field.selectionStart ?? end, field.selectionEnd ?? end, pasted));
              }}
            />
            <button
              type="button"
              class="primary"
              disabled={!snapshot.connected || !codeEntryComplete(entry)}
              onClick={() => send(pairRequest(entry))}
            >
              请求配对
            </button>
          </div>
        </>
      )}
    </section>
  );
}

function PendingRequest({ request, send }: { request: PairRequest; send: (message: ControlMessage) => void }) {
  const owner = request.role === 'owner';
  return (
    <div class="pending">
      <p>{owner ? '对方请求与你配对' : '等待对方确认'}</p>
      <strong class="phrase">
        <bdi>{request.phrase}</bdi>
      </strong>
      <p class="muted">请通过其他方式核对双方显示的短语。</p>
      <div class="row">
        {owner ? (
          <>
            <button type="button" class="primary" onClick={() => send(pairConfirm(request.id))}>
              核对一致，确认配对
            </button>
            <button type="button" onClick={() => send(pairReject(request.id))}>
              拒绝
            </button>
          </>
        ) : (
          <button type="button" onClick={() => send(pairCancel())}>
            取消请求
          </button>
        )}
      </div>
    </div>
  );
}

function CodeBlock({ code, connected, send }: { code?: string; connected: boolean; send: (message: ControlMessage) => void }) {
  return (
    <div class="pair-code">
      {code ? (
        <>
          <strong>{groupedCode(code)}</strong>
          <span class="code-note">配对码短时有效，请只分享给对方</span>
        </>
      ) : (
        <p class="no-code">一人生成配对码，另一人输入。</p>
      )}
      <button type="button" disabled={!connected} onClick={() => send(pairCreate())}>
        {code ? '刷新配对码' : '生成我的配对码'}
      </button>
    </div>
  );
}
