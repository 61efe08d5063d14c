<!-- Plenvue texture pack -->
<?xml version="1.0" ?>
<VYR_RCC>
    <RESOURCE_TEXTURE FILE="oiSample.png" ID="RES_ORTHO_OI_SAMPLE" FILTER="2" PRIORITY="1" />
    <RESOURCE_TEXTURE FILE="keyShiftMouseLeft.png" ID="RES_KEY_SHIFT_MOUSE_SX" FILTER="2" PRIORITY="1" />
</VYR_RCC>
