import { render } from 'preact';
import './styles/base.css';
import { bodyClass, chooseView, queryParam, reportStartFailure } from './boot';
import { insideShell, invoke } from './shell';
import { AnimalsView } from './characters/AnimalsView';
import { DesignView } from './characters/CharacterGallery';
import { UpdateBar } from './update';
import { PanelPage } from './panel';
import { PetPage } from './pet';
import { startManager } from './manager';

function boot(): void {
  const view = queryParam(window.location.search, 'view');
  const role = chooseView(view, insideShell);
  if (role === 'manager') {
    startManager().catch((f: unknown) => reportStartFailure(f, invoke));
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
