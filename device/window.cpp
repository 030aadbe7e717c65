// Window driver.
