#pragma once
// The editor's tool windows behind the main window's commands: the sheet's printout, the parts
// list, the configuration tree, the stand-alone build and the supported-hardware viewer; and
// the main window's hint box.
#include <QPointer>
#include <functional>
#include <memory>

#include "app/PartsList.h"
#include "core/sheet/AppLinks.h"
#include "core/widgets/HintBox.h"

class MainWindow;
class TCompiler;
class TObjektliste;
class TPreviewDlg;

// A tool that the link given to the main window provides (the hardware layer's connections, or
// a test's fakes) stays that link's; the editor's own tools fill in the rest.
class EditorTools final : public EditorToolsLink {
public:
    explicit EditorTools(MainWindow& window, std::unique_ptr<EditorToolsLink> given = nullptr);
    ~EditorTools() override;

    void PrintSheet(TPlatine& sheet) override;
    void ShowPartsList(TPlatine& sheet) override;
    void SetPartsListHints(bool on) override;
    void ShowConfigurationTree(TPlatine& sheet) override;
    void BuildApplication(TPlatine& mainSheet) override;
    // While running (the front panel's requests) the components stop around the tree and the
    // hardware connections.
    void ShowHardwareConnections(TPlatine& mainSheet) override;
    void ShowSupportedHardware() override;
    bool Provides(LinkedTool tool) const override;
    // Whether the editor carries the tool out itself.
    static bool OwnTool(LinkedTool tool);

    // The parts-list window once shown; null before.
    TSList* PartsList() const { return partsList_; }

    // How the dialogs are shown; modally unless replaced (tests).
    std::function<int(TPreviewDlg& dialog)> ExecPreview;
    std::function<QString()> AskPdfFileName;
    std::function<int(TObjektliste& tree)> ExecTree;
    std::function<int(TCompiler& dialog)> ExecCompiler;
    // The message of a missing hardware viewer; a message box unless replaced.
    std::function<void(const QString& text)> ShowMessage;
    // The viewer library's file; inside the program folder.
    static QString HardwareViewerPath();

private:
    // The given link when it provides `tool`, else null.
    EditorToolsLink* Given(LinkedTool tool) const;
    void WhileComponentsStopped(const std::function<void()>& show);
    MainWindow& window_;
    std::unique_ptr<EditorToolsLink> given_;
    QPointer<TSList> partsList_;
    bool hints_ = true;
};

// The main window's hint box: a child of the window, drawn above its other children.
class MainHintBox final : public HintBoxLink {
public:
    explicit MainHintBox(QWidget& window);
    void ShowText(const QString& text) override;
    void HideText() override;
    void MoveTo(QPoint topLeft) override;
    QSize Size() const override;
    bool Provides(LinkedTool tool) const override { return tool == LinkedTool::HintBox; }
    THintBox& Box() { return *box_; }

private:
    QPointer<THintBox> box_;
};
