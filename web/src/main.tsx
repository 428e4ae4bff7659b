import { render } from 'preact';
import './styles/base.css';
import { bodyClass, chooseView, failureText, queryParam } from './boot';
import { insideShell, invoke } from './shell';
import { AnimalsView } from './characters/AnimalsView';
import { DesignView } from './characters/CharacterGallery';
import { startManager } from './views/placeholders';
import { UpdateBar } from './update';
import { PanelPage } from './panel';
import { PetPage } from './pet';
import { initialSnapshot } from './relay/snapshot';

function boot(): void {
  const view = queryParam(window.location.search, 'view');
  const role = chooseView(view, insideShell);
  if (role === 'manager') {
    startManager().catch((f: unknown) => {
      const snapshot = { ...initialSnapshot(null), error: `联机模块初始化失败：${failureText(f)}` };
      invoke('publish', { snapshot }).catch(() => undefined);
    });
    return;
  }
  const cls = bodyClass(view, role);
  if (cls) document.body.className = cls;
  const root = document.getElementById('root')!;
  switch (role) {
    case 'animals':
      render(<AnimalsView />, root);
      break;
    case 'design':
      render(<DesignView avatar={queryParam(window.location.search, 'avatar') === 'cool-cat' ? 'cool-cat' : 'cloud'} />, root);
      break;
    case 'pet':
      render(<PetPage />, root);
      break;
    default:
      render(
        <>
          <UpdateBar />
          <PanelPage />
        </>,
        root,
      );
  }
}

boot();
