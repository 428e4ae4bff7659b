// "桌宠与连接设置": the diagnostics box, the pet's quick menu, the character preview, the
// relay address and the unpairing. Everything but the pet menu is a control message.
import { CharacterGallery } from '../characters';
import type { SettingsSectionProps } from '../panel/section-props';
import type { Snapshot } from '../relay/snapshot';
import { draftFrom } from '../status/rules';
import { DiagnosticsBox } from './DiagnosticsBox';
import { RelayAddress } from './RelayAddress';
import { menuPoint, serverChangeBlocked, settingsHint } from './rules';
import { UnpairBlock } from './UnpairBlock';
import './settings.css';

/** The snapshot parts the section reads; the panel renders it again only when one changes. */
export const settingsReads = ['connected', 'traceId', 'ticket', 'paired', 'request', 'profile'] as const satisfies ReadonlyArray<
  keyof Snapshot
>;

export type SettingsProps = Omit<SettingsSectionProps, 'snapshot'> & {
  snapshot: Pick<Snapshot, (typeof settingsReads)[number]>;
  /** The platform name the web view reports; decides how the shortcut is written. */
  platform?: string;
};

const reportedPlatform = () => (typeof navigator === 'undefined' ? '' : navigator.platform);

export function SettingsSection({ snapshot, send, deps, settings, callNative, platform = reportedPlatform() }: SettingsProps) {
  const openPetMenu = (button: HTMLElement) => {
    if (!deps.insideShell) return;
    callNative('pet_menu', menuPoint(button.getBoundingClientRect()));
  };

  return (
    <section class="card settings">
      {deps.insideShell && <DiagnosticsBox snapshot={snapshot} send={send} />}
      <div class="section-heading">
        <h2>桌宠与连接设置</h2>
      </div>
      <p class="muted">{settingsHint(platform)}</p>
      <div class="row">
        <button type="button" class="pet-menu-button" onClick={(e) => openPetMenu(e.currentTarget)}>
          桌宠快捷菜单
        </button>
        <button type="button" onClick={() => settings.setCharacterPreviewOpen(!settings.characterPreviewOpen)}>
          {settings.characterPreviewOpen ? '收起角色预览' : '看看角色动作'}
        </button>
      </div>
      {settings.characterPreviewOpen && <CharacterGallery profile={draftFrom(snapshot.profile)} />}
      <RelayAddress
        text={settings.relayAddress}
        onText={settings.setRelayAddress}
        blocked={serverChangeBlocked(snapshot)}
        send={send}
      />
      {snapshot.paired && (
        <UnpairBlock
          connected={snapshot.connected}
          confirmShown={settings.unpairConfirmShown}
          onConfirmShown={settings.setUnpairConfirmShown}
          send={send}
        />
      )}
    </section>
  );
}
