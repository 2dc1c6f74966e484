#pragma once

#include <string>
#include <vector>

#include "forms/Form.h"
#include "platform/Database.h"

namespace pellucid {

class Program;

// The subscriber search: finds subscribers in vw_Subscriber by one of four columns and hands the one
// chosen back to the window that showed it. Its results outlive the window and are read after it closed.
class SubscriberSearchForm : public Form {
  public:
    explicit SubscriberSearchForm(Program& program);

    Frame Frame1;
    OptionButton optSearchByFirstName;
    OptionButton optSearchByLastName;
    OptionButton optSearchByAlias;
    OptionButton optSearchByExtension;
    TextBox txtSearchString;
    Button cmdSearch;
    Button cmdOK;
    Button cmdCancel;
    GridControl myGrid;

    // True when the dialog was left without a choice (Cancel or the close box).
    bool bCancelHit = false;
    std::string strObjectID;
    std::string strDisplayName;

    void cmdSearch_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    // The grid's row activation: a double-click or Enter on a row.
    void myGrid_DblClick();

    // The search text as a LIKE pattern: every "*" becomes "%"; "%" and "_" keep their meaning, and every
    // other character is searched for as itself. A "[" goes in as "[[]", so that the server's LIKE reads no
    // set of characters ("[a-c]", "[^a]") into what was typed; "]" and "^" then stand for themselves.
    static std::string searchPattern(const std::string& text);

  protected:
    void Form_Load() override;
    void Form_CloseBox() override;
    void Form_Unload() override;

  private:
    std::string searchColumn() const;
    void closeResults();

    Program& program_;
    Recordset results_;
    bool searchCancelled_ = false;  // the running search was left by Cancel
};

// The grid as the dialog's design lays it out before the first search.
std::vector<GridColumn> subscriberSearchColumns();

}  // namespace pellucid
