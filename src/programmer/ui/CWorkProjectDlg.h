#pragma once
// The work project folder dialog "Project dialog": the operator picks a folder of
// programmer files, ticks the files to pass over (by hand or by the folder's eprj.log
// with "&Filter"), edits the log, sets the tube length and the repeat option and presses
// "&Apply", which saves the folder and extension, writes the log back and hands the list
// to the console by WMU_WORK_PROJECT while the dialog stays open. Runs modally (exec()).
#include <QCoreApplication>
#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "programmer/ui/ButtonArt.h"
#include "platform/UiQueue.h"
#include "programmer/WorkProjectSource.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace programmer::ui {

class CWorkProjectDlg : public QDialog, public WorkProjectSource {
    Q_DECLARE_TR_FUNCTIONS(CWorkProjectDlg)

public:
    // console: receives WMU_WORK_PROJECT (and error lines as WMU_LOG_LINE); may be null.
    // fileExt: [MISC] FileExt, or "eprj" when the console's list holds project files.
    // tubeLength: the console's running tube length.
    CWorkProjectDlg(platform::MessageTarget* console, const std::string& fileExt, int32_t tubeLength,
                    QWidget* parent = nullptr);
    ~CWorkProjectDlg() override;

    // The folder browser behind "&Open..."; returns the chosen folder or an empty text.
    // Tests put their own in place; null restores the platform's folder dialog.
    using FolderBrowser = std::function<QString(QWidget* owner, const QString& title, const QString& start)>;
    static void SetFolderBrowser(FolderBrowser browser);

    void ListFolder(const QString& folder);
    void ApplyWorkProjects();
    void FilterByLog();
    void DeleteChecked();

    // WorkProjectSource: what the console reads while it handles WMU_WORK_PROJECT.
    std::string GetFolder() const override;
    std::string FileExtension() const override;
    bool ProjectMode() const override { return projectMode_; }
    bool Repeat() const override;
    int32_t TubeLength() const override { return tubeLength_; }
    int ItemCount() const override;
    std::vector<WorkProjectItem> Items() const override;

    // The picture the Apply button shows.
    ButtonPicture ApplyPicture() const { return applyPicture_; }
    // The log box's text as it will be written (code page 949 bytes, CR LF lines).
    std::string LogBytes() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildControls();
    void OnOpen();
    void OnEprjClicked(bool checked);
    void SetApplyPicture(ButtonPicture picture);
    void FitColumns();
    void AddRow(const QString& name, uint64_t size, const QString& date);
    void ReadProjectLog(const QString& folder);
    // 1 when written, 0 when it could not be created (Apply goes on), -1 on a short write.
    int WriteProjectLog(const QString& folder);
    int32_t TubeLengthBox() const;
    QString LogText() const;
    void LogError(const std::string& text);

    platform::MessageTarget* console_;
    QString fileExt_;       // extension of the last listing, lower case, at most 4
    QString keptExt_;       // the typed extension, kept while "eprj" is checked
    int32_t tubeLength_;
    int32_t savedTubeLength_;  // the value [CONFIGURATION] TUBE LENGTH holds as far as known
    bool projectMode_ = false;
    bool logRead_ = false;  // the listed folder's eprj.log was read, so it may be replaced
    bool columnsFitted_ = false;
    ButtonPicture applyPicture_ = ButtonPicture::Apply;

    QLineEdit* folder_ = nullptr;
    QPushButton* open_ = nullptr;
    QTableWidget* list_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QCheckBox* repeat_ = nullptr;
    QCheckBox* filter_ = nullptr;
    QLineEdit* tubeBox_ = nullptr;
    QCheckBox* eprj_ = nullptr;
    QLineEdit* extBox_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace programmer::ui
