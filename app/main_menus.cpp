#include "app/main_menus.h"

#include "app/child_frame.h"
#include "platform/text.h"

namespace {

MenuItem Item(uint32_t id, const char* japanese, const char* english) { return {id, JpEn(japanese, english)}; }
MenuItem Separator() { return {0, nullptr}; }

}  // namespace

std::vector<MenuPopup> MainFrameMenu(bool document) {
  std::vector<MenuPopup> menu;

  MenuPopup file{JpEn("ファイル(&F)", "File(&F)"), {}};
  file.items.push_back(Item(kCmdFileOpen, "開く(&O)...", "Open(&O)..."));
  if (document) {
    file.items.push_back(Item(57603, "上書き保存(&S)", "Save(&S)"));
    file.items.push_back(Item(30909, "ファイルに保存(&W)...", "Save as(&W)..."));
    file.items.push_back(Item(kCmdVrmlExport, "VRML書き出し(&V)...", "Export VRML(&V)..."));
    // What the drawing window's 2D face shows, on a page of its paper.
    file.items.push_back(Item(57607, "印刷(&P)...", "Print(&P)..."));
    file.items.push_back(Item(57609, "印刷プレビュー(&V)", "Print Preview(&V)"));
    // The same text in both languages.
    file.items.push_back({30923, Jp("名前を付けて保存(&A)...")});
  }
  file.items.push_back(Separator());
  file.items.push_back(Item(31055, "ユーザー環境のエクスポート(&X)...", "Export User Settings(&X)..."));
  file.items.push_back(Item(31056, "ユーザー環境のインポート(&I)...", "Import User Settings(&I)..."));
  file.items.push_back(Separator());
  // The recent files take this item's place; without any it stays as a
  // disabled placeholder.
  file.items.push_back({kRecentFileFirstCommand, Jp("最近使ったファイル")});
  file.items.push_back(Separator());
  file.items.push_back(Item(kCmdAppExit, "終了(&X)", "Exit(&X)"));
  menu.push_back(file);

  if (document) {
    MenuPopup edit{JpEn("編集(&E)", "Edit(&E)"), {}};
    edit.items.push_back(Item(30901, "元に戻す(&D)", "Undo(&D)"));
    edit.items.push_back(Item(30902, "やり直し(&R)", "Redo(&R)"));
    // The drawing's history, its display switches and the screen-tab check
    // of its views (document commands of the drawing).
    edit.items.push_back(Separator());
    edit.items.push_back(Item(30903, "履歴の消去(&H)", "Purge History(&H)"));
    edit.items.push_back(Separator());
    edit.items.push_back(Item(30917, "ラバーバンド表示(&B)", "Rubber Bands(&B)"));
    edit.items.push_back(Item(30914, "ラスタ表示(&S)", "Show Raster(&S)"));
    edit.items.push_back(Item(30916, "ラスタ編集モード(&M)", "Raster Edit Mode(&M)"));
    edit.items.push_back(Separator());
    edit.items.push_back(Item(30915, "画面タブの再確認(&T)", "Check Screen Tabs(&T)"));
    // The views' highlight blink of the drawing's highlighted layers.
    edit.items.push_back(Item(30921, "ハイライト点滅開始", "Blink Highlight On"));
    edit.items.push_back(Item(30922, "ハイライト点滅終了", "Blink Highlight Off"));
    // The commands on the whole drawing: its files, numbers and properties.
    edit.items.push_back(Separator());
    edit.items.push_back(Item(30908, "２Ｄ図面ファイルの読み込み(&L)...", "Read 2D Drawing File(&L)..."));
    edit.items.push_back(Item(30918, "テンプレートファイル書き出し(&E)...", "Export Frame Template(&E)..."));
    edit.items.push_back(Item(30907, "寸法線のデフォルト値(&N)...", "Dimension Defaults(&N)..."));
    edit.items.push_back(Item(30911, "原点サイズ(&O)", "Origin Axes(&O)"));
    edit.items.push_back(Item(30910, "要素番号の付け直し(&U)...", "Renumber Entities(&U)..."));
    edit.items.push_back(Item(30919, "モデル番号一覧(&I)...", "Model Numbers(&I)..."));
    edit.items.push_back(Item(30920, "図面のプロパティ(&P)...", "Drawing Properties(&P)..."));
    menu.push_back(edit);
  }

  MenuPopup view{JpEn("表示(&V)", "View(&V)"), {}};
  view.items.push_back(Item(kCmdToolbarCustomise, "ツールバー(&T)...", "Toolbars(&T)..."));
  view.items.push_back(Item(kCmdMessageBar, "メッセージバーの表示/非表示(&M)", "Show / Hide Message Bar(&M)"));
  // The command managers' tool bars, checked while shown.
  view.items.push_back(Item(kCmdSearchToolBar, "検索ツールバー(&S)", "Search Toolbar(&S)"));
  view.items.push_back(Item(kCmdReformToolBar, "補正ツールバー(&F)", "Reform Toolbar(&F)"));
  view.items.push_back(Item(kCmdEntitySelectToolBar, "要素選択ツールバー(&E)", "Entity Selection Toolbar(&E)"));
  view.items.push_back(Item(kCmdMaskToolBar, "マスクツールバー(&K)", "Mask Toolbar(&K)"));
  view.items.push_back(Item(kCmdSettingToolBar, "設定ツールバー(&G)", "Setting Toolbar(&G)"));
  view.items.push_back(Separator());
  view.items.push_back(Item(31033, "スクロールバー(&R)", "Scroll Bars(&R)"));
  view.items.push_back(Item(31034, "タブシート(&B)", "Tab Sheet(&B)"));
  view.items.push_back(Item(31035, "メインタイトル(&T)", "Main Title(&T)"));
  view.items.push_back(Item(31036, "ウィンドウタイトル(&W)", "Window Titles(&W)"));
  // The mouse mode of the 2D views (the same names in both languages).
  view.items.push_back(Separator());
  view.items.push_back({31006, Jp("通常")});
  view.items.push_back({31007, Jp("パーン")});
  view.items.push_back({31008, Jp("ストレッチ")});
  view.items.push_back({31009, Jp("矩形拡大")});
  // The tip of the reform tool bar's values, checked while on.
  view.items.push_back(Item(31021, "補正値のツールチップ(&P)", "Reform Value Tips(&P)"));
  if (document) {
    // The drawing window's 3D window on or off: off, its 2D face shows the
    // drawing.
    view.items.push_back(Separator());
    view.items.push_back(Item(kCmdToggleRenderWindow, "3Dビュー(&3)", "3D View(&3)"));
    // The 2D face's zooms (about the window's centre from the menu) and its
    // fill mode.
    view.items.push_back(Separator());
    view.items.push_back(Item(30806, "用紙全体表示(&P)", "Fit Paper(&P)"));
    view.items.push_back(Item(30805, "全体表示(&A)", "Fit All(&A)"));
    view.items.push_back(Item(30807, "拡大(&I)", "Zoom In(&I)"));
    view.items.push_back(Item(30808, "縮小(&O)", "Zoom Out(&O)"));
    view.items.push_back(Item(30820, "前の表示(&V)", "Previous View(&V)"));
    view.items.push_back(Item(30830, "塗りつぶし表示(&L)", "Fill(&L)"));
    // The 2D face's screens (the tab sheet switches them too) and paper.
    view.items.push_back(Separator());
    view.items.push_back(Item(30836, "次の画面(&N)", "Next Screen(&N)"));
    view.items.push_back(Item(30837, "前の画面(&B)", "Previous Screen(&B)"));
    view.items.push_back(Item(30828, "画面の選択(&C)...", "Choose Screen(&C)..."));
    view.items.push_back(Item(30829, "用紙サイズ(&Z)...", "Paper Size(&Z)..."));
    // The drawing's floating mini windows: an enlarged part of the screen
    // (about the cursor, or the 2D face's centre), the whole paper, and
    // the model along a chosen direction.
    view.items.push_back(Separator());
    view.items.push_back(Item(30831, "ズームウィンドウ(&J)", "Zoom Window(&J)"));
    view.items.push_back(Item(30832, "全体ウィンドウ(&H)", "Full Window(&H)"));
    view.items.push_back(Item(30838, "クリップウィンドウ(&U)", "Clip Window(&U)"));
  }
  menu.push_back(view);

  MenuPopup settings{JpEn("設定(&S)", "Settings(&S)"), {}};
  settings.items.push_back(Item(31022, "初期設定(&I)...", "Options(&I)..."));
  settings.items.push_back(Item(31003, "色･ラインパターン･ペン(&S)...", "Colour, Line Pattern, Pen(&S)..."));
  settings.items.push_back(Item(31004, "プロット設定(&P)...", "Plot Settings(&P)..."));
  settings.items.push_back(Separator());
  settings.items.push_back(Item(31001, "ツールバー(&T)...", "Toolbars(&T)..."));
  settings.items.push_back(Item(31010, "キーボード(&A)...", "Keyboard(&A)..."));
  settings.items.push_back(Item(31011, "タイルメニュー(&M)...", "Tile Menu(&M)..."));
  settings.items.push_back(Separator());
  // The paper list, the coordinate-move window, the redraw of the 3D
  // views and the dialogs of construction, material, use and combination.
  settings.items.push_back(Item(31044, "用紙サイズの設定(&Z)...", "Paper Sizes(&Z)..."));
  settings.items.push_back(Item(31020, "座標移動ウィンドウ(&C)", "Coordinate Move Window(&C)"));
  settings.items.push_back(Item(31062, "3Dビューの再描画(&R)", "Redraw 3D Views(&R)"));
  settings.items.push_back(Item(31050, "工事の設定(&K)...", "Construction(&K)..."));
  settings.items.push_back(Item(31051, "工事の設定 2(&J)...", "Construction 2(&J)..."));
  settings.items.push_back(Item(31052, "材料の設定(&E)...", "Materials(&E)..."));
  settings.items.push_back(Item(31053, "用途の設定(&Y)...", "Uses(&Y)..."));
  settings.items.push_back(Item(31054, "組合せの設定(&G)...", "Combinations(&G)..."));
  settings.items.push_back(Separator());
  settings.items.push_back(Item(kCmdRenderProperty, "シェーディングの設定(&S)...", "Shading(&S)..."));
  settings.items.push_back(Item(kCmdRenderLight, "ライトの設定(&L)...", "Light(&L)..."));
  if (document) {
    // A command of the drawing's command table: it runs in the active
    // drawing.
    settings.items.push_back(Separator());
    settings.items.push_back(
        Item(kCmdUpdatePartLibraries, "部材ライブラリの更新(&U)...", "Update Part Libraries(&U)..."));
  }
  menu.push_back(settings);

  if (document) {
    // The tool commands of the drawing's 3D model.
    MenuPopup tools{JpEn("ツール(&T)", "Tools(&T)"), {}};
    tools.items.push_back(Item(kCmdInterferenceCheck, "干渉チェック(&K)", "Interference Check(&K)"));
    tools.items.push_back(Item(kCmdChangeColor, "色変更(&C)", "Change Colour(&C)"));
    tools.items.push_back(Item(kCmdMeasure, "計測(&M)", "Measure(&M)"));
    tools.items.push_back(Item(kCmdClipping, "クリッピング(&L)", "Clipping(&L)"));
    tools.items.push_back(Item(kCmdPartMove, "部材移動(&V)", "Move Parts(&V)"));
    tools.items.push_back(Item(kCmdFigureInformation, "図形情報(&I)", "Figure Information(&I)"));
    // The entity inspector works on the selected entities.
    tools.items.push_back(Separator());
    tools.items.push_back(Item(kCmdInspector, "図形データの表示(&D)", "Entity Inspector(&D)"));
    menu.push_back(tools);
  }

  if (document) {
    MenuPopup window{JpEn("ウィンドウ(&W)", "Window(&W)"), {}};
    window.items.push_back(Item(kCmdWindowNew, "新しいウィンドウを開く(&E)", "New Window(&E)"));
    window.items.push_back(Item(kCmdWindowCascade, "重ねて表示(&C)", "Cascade(&C)"));
    window.items.push_back(Item(kCmdWindowTileHorizontal, "上下に並べて表示(&T)", "Tile Horizontally(&T)"));
    window.items.push_back(Item(kCmdWindowTileVertical, "左右に並べて表示(&V)", "Tile Vertically(&V)"));
    window.items.push_back(Item(kCmdWindowArrange, "アイコンの整列(&A)", "Arrange Icons(&A)"));
    menu.push_back(window);
  }

  MenuPopup help{JpEn("ヘルプ(&H)", "Help(&H)"), {}};
  help.items.push_back(Item(kCmdHelpContents, "目次(&I)", "Contents(&I)"));
  help.items.push_back(Separator());
  help.items.push_back(Item(kCmdAppAbout, "バージョン情報(&A)", "About(&A)"));
  menu.push_back(help);
  return menu;
}
