// Stand-ins for views whose own modules arrive later.
import { sheetUrls } from '../assets/sheets';

export function PanelView() {
  return (
    <main>
      <section class="card">
        <div class="section-heading">
          <h2>Lumoth</h2>
          <span>伴侣面板</span>
        </div>
        <p class="muted">正在准备……</p>
      </section>
    </main>
  );
}

export function PetView() {
  return <div class="pet-placeholder" />;
}

export function DesignView({ avatar }: { avatar: 'cloud' | 'cool-cat' }) {
  return (
    <main data-avatar={avatar}>
      <section class="card">
        <h2>角色预览</h2>
      </section>
    </main>
  );
}

export function AnimalsView() {
  return (
    <main>
      <section class="card">
        <h2>宠物预览</h2>
        <img alt="" src={sheetUrls.houseCat} width={1} height={1} />
        <img alt="" src={sheetUrls.houseDog} width={1} height={1} />
        <img alt="" src={sheetUrls.coolCat} width={1} height={1} />
      </section>
    </main>
  );
}

export function UpdateBar() {
  return null;
}
