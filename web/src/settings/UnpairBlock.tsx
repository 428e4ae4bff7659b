// Dissolving the pairing takes two clicks: the text button, then the confirmation.
import type { ControlMessage } from '../control-sender';
import { pairRevoke } from '../relay/builders';

export interface UnpairBlockProps {
  connected: boolean;
  confirmShown: boolean;
  onConfirmShown: (shown: boolean) => void;
  send: (message: ControlMessage) => void;
}

export function UnpairBlock({ connected, confirmShown, onConfirmShown, send }: UnpairBlockProps) {
  if (!confirmShown) {
    return (
      <button type="button" class="text-button danger" onClick={() => onConfirmShown(true)}>
        解除配对
      </button>
    );
  }
  return (
    <div class="revoke-confirm">
      <p>解除后立即停止互通，并删除双方信箱及共同记录的日子。</p>
      <div class="row">
        <button type="button" class="danger" disabled={!connected} onClick={() => send(pairRevoke())}>
          确认解除配对
        </button>
        <button type="button" onClick={() => onConfirmShown(false)}>
          保留配对
        </button>
      </div>
    </div>
  );
}
