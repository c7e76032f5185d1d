// What a Cloud row asks of its list when the user wants to buy while logged
// out: show the Cloud login.
#pragma once

class cloudLoginClickDelegate {
public:
    virtual ~cloudLoginClickDelegate() = default;
    virtual void showCloudLogin() = 0;
};
